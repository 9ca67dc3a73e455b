#pragma once
// trevolo2212-report: the station report over pendulum logs, as a command. See
// ReportHelpText().
namespace trevolo {

// The whole command; returns its exit status (0 done, 1 a log or an output failed, 2 wrong
// usage).
int ReportCommandMain(int argc, char** argv);

}  // namespace trevolo
