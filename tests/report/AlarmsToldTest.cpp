// The alarms an earlier run told, restored from its state: held against the catch-up's
// judgment, so that an alarm still on is not told again and one over meanwhile ends once;
// each reads on from the start of the run (IsOn), before the catch-up.
#include <gtest/gtest.h>

#include <string>

#include "AlarmScript.h"

namespace trevolo::report {
namespace {

using namespace script;

INSTANTIATE_TEST_SUITE_P(
    Told, AlarmScript,
    ::testing::Values(
        // Still on at the catch-up: not told again; it reads on from the start, and its
        // end is told as always.
        AlarmCase{"ToldSilenceStillOnIsNotToldAgain",
                  Silence(10),
                  {},
                  {On(AlarmKind::kSilence, true), Line(50), On(AlarmKind::kSilence, true),
                   CaughtUp(100, 3600), On(AlarmKind::kSilence, true), Tick(200), Line(200),
                   On(AlarmKind::kSilence, false)},
                  {"resumed silence: data lines again after 61.7 minutes"},
                  {AlarmKind::kSilence}},
        // Heard from while no run watched: the end is told at the catch-up, from the last
        // line before the silence (10 minutes before it began, at 0 s) to the log's newest.
        AlarmCase{"ToldSilenceHeardMeanwhileEndsAtTheCatchUp",
                  Silence(10),
                  {},
                  {CaughtUp(1000, 100), On(AlarmKind::kSilence, false), Due(1500), Tick(1499)},
                  {"resumed silence: data lines again after 25.0 minutes"},
                  {AlarmKind::kSilence}},
        // The catch-up's judgment counts, not the old intervals on the way to it.
        AlarmCase{"ToldAmplitudeOverMeanwhileEndsOnceAtTheCatchUp",
                  MinAmplitude(40),
                  {},
                  {Row(0, 30), On(AlarmKind::kAmplitude, true), Row(1, 50),
                   On(AlarmKind::kAmplitude, true), CaughtUp(0), On(AlarmKind::kAmplitude, false),
                   Row(2, 55)},
                  {"resumed amplitude: mean amplitude 50.0 mm in 2026-12-16 01:00 to 02:00, at "
                   "or above 40 mm"},
                  {AlarmKind::kAmplitude}},
        AlarmCase{"ToldAmplitudeStillLowIsNotToldAgain",
                  MinAmplitude(40),
                  {},
                  {Row(0, 30), CaughtUp(0), Row(1, 20), On(AlarmKind::kAmplitude, true)},
                  {},
                  {AlarmKind::kAmplitude}},
        // No interval judged by the catch-up: the alarm stays as it was.
        AlarmCase{"ToldAmplitudeNotJudgedYetStaysOn",
                  MinAmplitude(40),
                  {},
                  {CaughtUp(0), On(AlarmKind::kAmplitude, true), Row(0, 50)},
                  {"resumed amplitude: mean amplitude 50.0 mm in 2026-12-16 00:00 to 01:00, at "
                   "or above 40 mm"},
                  {AlarmKind::kAmplitude}},
        // Its option gone, an alarm is forgotten without a word.
        AlarmCase{"ToldButNoLongerAskedIsForgotten",
                  {},
                  {},
                  {On(AlarmKind::kAmplitude, true), CaughtUp(0, 1e6),
                   On(AlarmKind::kAmplitude, false), On(AlarmKind::kSilence, false)},
                  {},
                  {AlarmKind::kAmplitude, AlarmKind::kSilence}},
        // The outputs were judged as they were opened: none failing ends the output alarm.
        AlarmCase{"ToldOutputEndsWhenNoOutputFailsAtTheStart",
                  {},
                  {},
                  {On(AlarmKind::kOutput, true), CaughtUp(0), On(AlarmKind::kOutput, false)},
                  {"resumed output: every output can be written again"},
                  {AlarmKind::kOutput}},
        AlarmCase{"ToldOutputStillFailingIsNotToldAgain",
                  {},
                  {},
                  {Failed(0), CaughtUp(0), On(AlarmKind::kOutput, true), Written(0)},
                  {"resumed output: r.csv written again"},
                  {AlarmKind::kOutput}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
