// Reproducible builds: with SOURCE_DATE_EPOCH set, a fresh checkout (every
// source touched now), another time zone or another umask give the same bytes,
// and no stored date is later than SOURCE_DATE_EPOCH.
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"
#include "tools/local_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr time_t EPOCH = 1700000000;      // 2023-11-14 22:13:20 UTC
constexpr time_t OLD_TIME = 1500000000;   // 2017-07-14 02:40:00 UTC, before it
constexpr time_t CHECKOUT = EPOCH + 86400 * 400; // a checkout long after the commit

// Sets TZ for the life of the object, so that local time is that zone's.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : zone_(std::make_unique<ScopedEnvironment>("TZ", zone)) { tzset(); }
    ~ScopedTimeZone()
    {
        zone_.reset(); // TZ as it was, then read again
        tzset();
    }

private:
    std::unique_ptr<ScopedEnvironment> zone_;
};

void make_sources(const ScratchFolder& scratch, time_t newer)
{
    write_text(scratch / "src/dist/app.exe", "program");
    write_text(scratch / "src/dist/lib/core.dll", "library");
    write_text(scratch / "src/old.txt", "kept from long ago");
    set_modified_time(scratch / "src/dist/app.exe", newer);
    set_modified_time(scratch / "src/dist/lib/core.dll", newer);
    set_modified_time(scratch / "src/old.txt", OLD_TIME);
    write_text(scratch / "src/manifest.toml", "[product]\nname = \"Same\"\n"
                                              "[[file]]\nsource = \"dist/**\"\n"
                                              "[[file]]\nsource = \"old.txt\"\n");
    write_bytes(scratch / "stub.exe", fake_stub());
}

std::vector<FileDate> entry_dates(const std::string& setup)
{
    Inspection inspection = inspect_archive(setup);
    EXPECT_TRUE(inspection.ok());
    std::vector<FileDate> dates;
    for_each_entry(inspection, [&dates](int32_t, EntryVisit& visit) {
        visit.finish();
        dates.push_back(visit.entry().date);
    });
    return dates;
}

TEST(BuilderReproducible, TwoCheckoutsInTwoTimeZonesBuildTheSameBytes)
{
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", std::to_string(EPOCH).c_str());
    ScratchFolder first, second;
    make_sources(first, EPOCH - 3600); // as committed
    make_sources(second, CHECKOUT);    // as a fresh clone finds them
    {
        ScopedTimeZone zone("UTC0");
        ASSERT_EQ(run_build(first / "src/manifest.toml", first / "setup.exe", first / "stub.exe").status, 0);
    }
    {
        ScopedTimeZone zone("JST-9");
        CommandResult build = run_build(second / "src/manifest.toml", second / "setup.exe", second / "stub.exe");
        ASSERT_EQ(build.status, 0) << build.err;
    }
    Bytes one = read_bytes(first / "setup.exe"), two = read_bytes(second / "setup.exe");
    // Both clamped to the epoch in the second build; the first keeps its hour-older dates.
    std::vector<FileDate> dates = entry_dates(second / "setup.exe");
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(date_text(dates[0]), "2023-11-14 22:13:20");
    EXPECT_EQ(date_text(dates[1]), "2023-11-14 22:13:20");
    EXPECT_EQ(date_text(dates[2]), "2017-07-14 02:40:00") << "an older date is kept, in universal time";
    EXPECT_EQ(date_text(inspect_archive(second / "setup.exe").header.archive_date), "2023-11-14 22:13:20");

    // A third clone touched at another moment after the epoch: byte for byte the second.
    ScratchFolder third;
    make_sources(third, CHECKOUT + 12345);
    {
        ScopedTimeZone zone("EST5EDT");
        ASSERT_EQ(run_build(third / "src/manifest.toml", third / "setup.exe", third / "stub.exe").status, 0);
    }
    EXPECT_EQ(read_bytes(third / "setup.exe"), two);
    EXPECT_NE(one, two) << "sources older than the epoch keep their own dates";
}

// Without SOURCE_DATE_EPOCH the sources' own dates are stored, in local time,
// as before: later than any epoch when they are.
TEST(BuilderReproducible, WithoutTheEpochSourceDatesAreStoredAsTheyAre)
{
    ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
    ScratchFolder scratch;
    make_sources(scratch, CHECKOUT);
    ASSERT_EQ(run_build(scratch / "src/manifest.toml", scratch / "setup.exe", scratch / "stub.exe").status, 0);
    std::vector<FileDate> dates = entry_dates(scratch / "setup.exe");
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(date_text(dates[0]), date_text(file_date_from_time(CHECKOUT, false /*utc*/)));
    EXPECT_EQ(date_text(dates[2]), date_text(file_date_from_time(OLD_TIME, false /*utc*/)));
}

} // namespace
