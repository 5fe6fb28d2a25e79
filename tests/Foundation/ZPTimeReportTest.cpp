#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPTimeReport.h"
#include "Platform/Host/HostClock.h"

namespace {

class ZPTimeReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    std::string header(const std::string& name)
    {
        return "===============\nTIME REPORT FOR: " + name + "\n===============\n";
    }

    std::shared_ptr<zhost::HostClock> clock;
};

TEST_F(ZPTimeReportTest, PrintsEachPhaseWithItsShareAndDuration)
{
    struct Case {
        const char* name;
        std::vector<double> phases;  // seconds each phase lasts
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"single phase", {2.0}, {"p0:\t100.000000%\t = 2.000000"}},
        {"one and three seconds", {1.0, 3.0}, {"p0:\t25.000000%\t = 1.000000", "p1:\t75.000000%\t = 3.000000"}},
        {"thirds round to two decimals",
         {1.0, 1.0, 1.0},
         {"p0:\t33.330000%\t = 1.000000", "p1:\t33.330000%\t = 1.000000", "p2:\t33.330000%\t = 1.000000"}},
        {"a zero phase among others", {0.0, 0.5}, {"p0:\t0.000000%\t = 0.000000", "p1:\t100.000000%\t = 0.500000"}},
        {"sub-second phase", {0.125, 0.375}, {"p0:\t25.000000%\t = 0.125000", "p1:\t75.000000%\t = 0.375000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        ZPTimeReport report(c.name, "p0");
        for (std::size_t i = 0; i < c.phases.size(); ++i) {
            if (i > 0)
                report.startNewEvent("p" + std::to_string(i));
            clock->advance(c.phases[i]);
        }
        report.endAndPrint();
        std::string output = testing::internal::GetCapturedStdout();

        std::string expected = header(c.name);
        for (const std::string& line : c.lines)
            expected += line + "\n";
        expected += "===============\n";
        EXPECT_EQ(output, expected);
    }
}

TEST_F(ZPTimeReportTest, PrintedAtOnceAfterAnyTimeIsOneHundredPercent)
{
    clock->advance(5.0);
    testing::internal::CaptureStdout();
    ZPTimeReport report("load", "only");
    clock->advance(0.001);
    report.endAndPrint();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("only:\t100.000000%\t = 0.001"), std::string::npos) << output;
}

TEST_F(ZPTimeReportTest, ZeroLengthPhasesPrintNotANumber)
{
    testing::internal::CaptureStdout();
    ZPTimeReport report("instant", "a");
    report.startNewEvent("b");
    report.endAndPrint();
    std::string output = testing::internal::GetCapturedStdout();
    // 0 / 0: the library's word for not-a-number, with or without a sign.
    EXPECT_EQ(output.rfind(header("instant"), 0), 0u) << output;
    for (const char* name : {"a", "b"}) {
        std::size_t line = output.find(std::string(name) + ":\t");
        ASSERT_NE(line, std::string::npos) << output;
        std::size_t end = output.find('\n', line);
        std::string text = output.substr(line, end - line);
        EXPECT_NE(text.find("nan%\t = 0.000000"), std::string::npos) << text;
    }
}

TEST_F(ZPTimeReportTest, SecondPrintCountsAnUnnamedPhase)
{
    ZPTimeReport report("twice", "first");
    clock->advance(1.0);
    testing::internal::CaptureStdout();
    report.endAndPrint();
    std::string once = testing::internal::GetCapturedStdout();
    EXPECT_NE(once.find("first:\t100.000000%\t = 1.000000\n"), std::string::npos) << once;

    // The extra second has no name: it counts in the total but gets no line.
    clock->advance(3.0);
    testing::internal::CaptureStdout();
    report.endAndPrint();
    std::string twice = testing::internal::GetCapturedStdout();
    EXPECT_EQ(twice, header("twice") + "first:\t25.000000%\t = 1.000000\n===============\n");
}

}  // namespace
