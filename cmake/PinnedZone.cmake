# Read by ctest before it runs a test: every test runs in UTC, whatever the machine's zone, so
# that no figure depends on it. A test of another zone sets TZ or --timezone itself.
set(ENV{TZ} "UTC")
