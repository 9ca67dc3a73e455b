#include <gtest/gtest.h>
#include "Stamp.h"
