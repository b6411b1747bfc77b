// Spooler jobs: the byte sinks behind WritePrinter and the two information
// queries.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"
#include "temp_dir.h"

namespace {

using standintest::StandinTest;
using standintest::TempDir;
using namespace std::string_literals;

// Closes without committing, so a test that stops early still gives its job back. The result is
// dropped, since a deleter has nowhere to report it.
struct JobClose {
    void operator()(void* job) const { standin::CloseJob(job, false); }
};
using JobPtr = std::unique_ptr<void, JobClose>;

// A failed creation gives an empty JobPtr, for which the deleter is not run; callers check for
// null before using it.
JobPtr MakeJob(const standin::JobConfig& config) { return JobPtr(standin::CreateJob(config)); }

// Copies the bytes, so the result stays valid after the job is closed. Building it from a range
// keeps any zero bytes.
std::string Bytes(HANDLE job) {
    const std::vector<std::uint8_t>& bytes = standin::JobBytes(job);
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a content
// mismatch. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- WritePrinter ------------------------------------------------------------

class SpoolerTest : public StandinTest {};

TEST_F(SpoolerTest, MemorySinkKeepsBytesInOrderAndLogsEveryCall) {
    const long jobs = standin::LiveCount(standin::Account::SpoolerJobs);
    JobPtr job = MakeJob({});
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::SpoolerJobs), jobs + 1);

    // 99 is a value no call here should report, so a count that WritePrinter failed to store would
    // stand out.
    DWORD written = 99;
    EXPECT_EQ(WritePrinter(job.get(), "abc", 3, &written), TRUE);
    EXPECT_EQ(written, 3u);
    // Empty buffers are accepted, with or without a pointer.
    written = 99;
    EXPECT_EQ(WritePrinter(job.get(), "x", 0, &written), TRUE);
    EXPECT_EQ(written, 0u);
    written = 99;
    EXPECT_EQ(WritePrinter(job.get(), nullptr, 0, &written), TRUE);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(WritePrinter(job.get(), "defg", 4, &written), TRUE);
    EXPECT_EQ(written, 4u);

    EXPECT_EQ(Bytes(job.get()), "abcdefg");
    // The log has one entry per call, so the two empty writes appear as zeros although they add
    // nothing to the bytes.
    EXPECT_EQ(standin::JobWriteSizes(job.get()), (std::vector<DWORD>{3, 0, 0, 4}));
    EXPECT_FALSE(standin::JobHadWriteFailure(job.get()));

    // release() takes the handle away from the JobPtr; otherwise its deleter would close the same
    // job a second time.
    EXPECT_TRUE(standin::CloseJob(job.release(), true));
    EXPECT_EQ(standin::LiveCount(standin::Account::SpoolerJobs), jobs);
}

TEST_F(SpoolerTest, JobIdsCountUp) {
    JobPtr first = MakeJob({});
    JobPtr second = MakeJob({});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Ids start no lower than 1, so 0 is never a job's id.
    EXPECT_GE(standin::JobId(first.get()), 1u);
    // Both jobs are open at once here, and the second takes the very next number.
    EXPECT_EQ(standin::JobId(second.get()), standin::JobId(first.get()) + 1);
}

TEST_F(SpoolerTest, UnknownOrClosedHandleFails) {
    int notAJob = 0;
    DWORD written = 99;
    EXPECT_EQ(WritePrinter(&notAJob, "a", 1, &written), FALSE);
    // A refused call still stores 0, so a caller that looks only at the count does not believe its
    // bytes were taken.
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(standin::CloseJob(&notAJob, false));

    // A plain handle is used because the test closes the job itself and then goes on using the
    // dead handle on purpose.
    HANDLE job = standin::CreateJob({});
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(standin::CloseJob(job, true));
    EXPECT_EQ(WritePrinter(job, "a", 1, &written), FALSE);
    EXPECT_FALSE(standin::CloseJob(job, true)) << "closed twice";
}

// One WritePrinter call with the return value and the byte count it must give.
struct WriteStep {
    std::string data;
    BOOL result;
    DWORD written;
};

// A limit of -1 switches that mode off, and each case sets just one of the two. The field kept is
// what the sink holds at the end, and failure is whether the job remembers a failed write.
struct SinkCase {
    const char* name;
    long long failAfterBytes;
    long long shortAfterBytes;
    std::vector<WriteStep> steps;
    std::string kept;
    bool failure;
};

class SinkModeTest : public StandinTest, public ::testing::WithParamInterface<SinkCase> {};

TEST_P(SinkModeTest, TakesWhatTheModeAllows) {
    // Trace of short mode with limit 5: "abc" is taken whole, "defg" has room for 2 bytes, and
    // "hi" gets 0, all returning TRUE. In fail mode with the same limit, "def" after "abc" would
    // make 6 bytes, so it is refused whole and "abc" stays.
    const SinkCase& t = GetParam();
    standin::JobConfig config;
    config.failAfterBytes = t.failAfterBytes;
    config.shortAfterBytes = t.shortAfterBytes;
    JobPtr job = MakeJob(config);
    ASSERT_NE(job, nullptr);
    for (std::size_t i = 0; i < t.steps.size(); ++i) {
        const WriteStep& step = t.steps[i];
        // Set afresh for every step, so a count left from the previous call cannot pass for this
        // one.
        DWORD written = 99;
        EXPECT_EQ(WritePrinter(job.get(), step.data.data(), static_cast<DWORD>(step.data.size()), &written),
                  step.result)
            << "call " << i + 1;
        EXPECT_EQ(written, step.written) << "call " << i + 1;
    }
    EXPECT_EQ(Bytes(job.get()), t.kept);
    // Refused calls are logged as well, so the log is as long as the list of steps.
    EXPECT_EQ(standin::JobWriteSizes(job.get()).size(), t.steps.size());
    // Taking fewer bytes than offered does not count as a failure; only a call that returned FALSE
    // does.
    EXPECT_EQ(standin::JobHadWriteFailure(job.get()), t.failure);
}

// Reaching the limit exactly is allowed: "ab" and "cde" fill all 5 bytes without a failure, and
// only a further byte is refused.
INSTANTIATE_TEST_SUITE_P(
    Modes, SinkModeTest,
    ::testing::Values(
        // The call that would pass the limit fails and takes nothing.
        SinkCase{"FailPassingTheLimit", 5, -1, {{"abc", TRUE, 3}, {"def", FALSE, 0}}, "abc", true},
        SinkCase{"FailAfterReachingTheLimit", 5, -1, {{"abcde", TRUE, 5}, {"f", FALSE, 0}}, "abcde", true},
        SinkCase{"FailUpToTheLimit", 5, -1, {{"ab", TRUE, 2}, {"cde", TRUE, 3}}, "abcde", false},
        SinkCase{"FailAtOnce", 0, -1, {{"a", FALSE, 0}}, "", true},
        // Short mode takes up to the limit and says what it took.
        SinkCase{"ShortAcrossTheLimit", -1, 5, {{"abc", TRUE, 3}, {"defg", TRUE, 2}, {"hi", TRUE, 0}}, "abcde", false},
        SinkCase{"ShortAtOnce", -1, 0, {{"abc", TRUE, 0}}, "", false}),
    [](const ::testing::TestParamInfo<SinkCase>& param) { return std::string(param.param.name); });

TEST_F(SpoolerTest, ArmedWriteFailsThatCallOnly) {
    JobPtr job = MakeJob({});
    ASSERT_NE(job, nullptr);
    // Ordinal 2 lets "ab" through, drops "cd" and lets "ef" through, which leaves "abef".
    standin::ArmFault(standin::Fault::WritePrinter, 2);
    DWORD written = 99;
    EXPECT_EQ(WritePrinter(job.get(), "ab", 2, &written), TRUE);
    EXPECT_EQ(WritePrinter(job.get(), "cd", 2, &written), FALSE);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(WritePrinter(job.get(), "ef", 2, &written), TRUE);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(Bytes(job.get()), "abef");
    // The failure stays on record although a later write succeeded.
    EXPECT_TRUE(standin::JobHadWriteFailure(job.get()));
}

// ---- File sinks ------------------------------------------------------------------

class FileSinkTest : public StandinTest {
protected:
    // Returns the bare handle, since these tests choose how to close it. The name may contain a
    // folder, which is not created here.
    HANDLE Make(const std::string& name = "out.prn") {
        standin::JobConfig config;
        config.outputPath = (dir_.path() / name).string();
        return standin::CreateJob(config);
    }
    // Must name the same file as the default argument of Make.
    std::filesystem::path Output() const { return dir_.path() / "out.prn"; }

    // Starts out empty, so a listing of its names shows everything the job left behind, including
    // stray working files.
    TempDir dir_;
};

TEST_F(FileSinkTest, CommittedCloseRenamesIntoPlace) {
    HANDLE job = Make();
    ASSERT_NE(job, nullptr);
    DWORD written = 0;
    ASSERT_EQ(WritePrinter(job, "hello ", 6, &written), TRUE);
    ASSERT_EQ(WritePrinter(job, "world", 5, &written), TRUE);
    // Until the close the bytes are held elsewhere, so nobody can pick up a half-written output
    // under its final name.
    EXPECT_FALSE(std::filesystem::exists(Output())) << "the output appeared before the close";

    std::string error;
    EXPECT_TRUE(standin::CloseJob(job, true, &error)) << error;
    EXPECT_EQ(ReadFile(Output()), "hello world");
    // The output must be the only name in the folder, so no working file survives the rename.
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"out.prn"});
}

TEST_F(FileSinkTest, UncommittedCloseLeavesNothing) {
    HANDLE job = Make();
    ASSERT_NE(job, nullptr);
    DWORD written = 0;
    ASSERT_EQ(WritePrinter(job, "hello", 5, &written), TRUE);
    // Dropping the job is itself a success: the close returns true although no output is made.
    EXPECT_TRUE(standin::CloseJob(job, false));
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{});
}

TEST_F(FileSinkTest, WriteFailureLeavesNothingEvenWhenCommitted) {
    HANDLE job = Make();
    ASSERT_NE(job, nullptr);
    DWORD written = 0;
    ASSERT_EQ(WritePrinter(job, "hello", 5, &written), TRUE);
    // Armed after the first write, so ordinal 1 means the "world" call, and the job fails with
    // "hello" already taken.
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    ASSERT_EQ(WritePrinter(job, "world", 5, &written), FALSE);
    std::string error;
    // The commit is asked for but refused, with a reason in error. The handle is finished either
    // way, and the folder must end up empty.
    EXPECT_FALSE(standin::CloseJob(job, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{});
}

TEST_F(FileSinkTest, ShortModeWritesUpToTheLimit) {
    standin::JobConfig config;
    config.outputPath = Output().string();
    config.shortAfterBytes = 3;
    HANDLE job = standin::CreateJob(config);
    ASSERT_NE(job, nullptr);
    DWORD written = 0;
    ASSERT_EQ(WritePrinter(job, "hello", 5, &written), TRUE);
    // The call returns TRUE with only 3 of 5 bytes taken, so a caller has to look at the count to
    // notice the loss.
    EXPECT_EQ(written, 3u);
    // A short write is not a failure, so unlike the failed write above this job can be committed
    // and leaves "hel".
    EXPECT_TRUE(standin::CloseJob(job, true));
    EXPECT_EQ(ReadFile(Output()), "hel");
}

TEST_F(FileSinkTest, MissingFolderMakesNoJob) {
    JobPtr previous = MakeJob({});
    ASSERT_NE(previous, nullptr);
    // The folder "missing" does not exist, and the job is refused instead of creating it; the
    // empty listing confirms that.
    EXPECT_EQ(Make("missing/out.prn"), nullptr);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{});
    // Job ids can reach the output, so a job that was never made takes none.
    JobPtr next = MakeJob({});
    ASSERT_NE(next, nullptr);
    // The refused job lies between the two, so a number used up by it would make the difference 2.
    EXPECT_EQ(standin::JobId(next.get()), standin::JobId(previous.get()) + 1);
}

// ---- Printer and driver information ------------------------------------------------

class PrinterInfoTest : public StandinTest {};

TEST_F(PrinterInfoTest, GetPrinterTakesTwoCalls) {
    // Runs once with the default port name and once with a network path, so the size has to follow
    // the length of the text.
    for (const std::u16string& port : {standin::JobConfig{}.portName, std::u16string(u"\\\\host\\queue")}) {
        standin::JobConfig config;
        config.portName = port;
        JobPtr job = MakeJob(config);
        ASSERT_NE(job, nullptr);

        DWORD needed = 0;
        SetLastError(0);
        // The first call passes no buffer and only asks for the size; it reports failure, and the
        // error code tells a caller that this is the expected kind.
        ASSERT_EQ(GetPrinterW(job.get(), 2, nullptr, 0, &needed), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // The block holds the structure followed by the text and its terminator. The 12 characters
        // of \\host\queue need 13 * 2 = 26 bytes beyond the structure.
        ASSERT_GE(needed, sizeof(PRINTER_INFO_2W) + (port.size() + 1) * sizeof(char16_t));

        std::vector<BYTE> buffer(needed);
        DWORD again = 0;
        SetLastError(0);
        // One byte too few is refused like no buffer at all, and the full size is reported again
        // so that the caller can retry.
        EXPECT_EQ(GetPrinterW(job.get(), 2, buffer.data(), needed - 1, &again), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(again, needed);

        ASSERT_EQ(GetPrinterW(job.get(), 2, buffer.data(), needed, &again), TRUE);
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        ASSERT_NE(info->pPortName, nullptr);
        // Guards the default port name: an empty one would make the comparison below prove very
        // little.
        EXPECT_FALSE(port.empty());
        EXPECT_EQ(std::u16string(info->pPortName), port);
        const BYTE* text = reinterpret_cast<const BYTE*>(info->pPortName);
        // The text must lie wholly behind the structure inside the same buffer, terminator
        // included, so that the answer stays usable for as long as the caller keeps the buffer.
        EXPECT_TRUE(text >= buffer.data() + sizeof(PRINTER_INFO_2W) &&
                    text + (port.size() + 1) * sizeof(char16_t) <= buffer.data() + needed)
            << "the port name lies outside the caller's buffer";
    }
}

TEST_F(PrinterInfoTest, GetPrinterRefusals) {
    JobPtr job = MakeJob({});
    ASSERT_NE(job, nullptr);
    DWORD needed = 0;
    int notAJob = 0;
    EXPECT_EQ(GetPrinterW(&notAJob, 2, nullptr, 0, &needed), FALSE);
    // Level 1 is refused even for a valid job; the successful queries above use level 2.
    EXPECT_EQ(GetPrinterW(job.get(), 1, nullptr, 0, &needed), FALSE);

    // A fault in the sizing call must not look like the usual "give me room".
    standin::ArmFault(standin::Fault::GetPrinter, 1);
    SetLastError(0);
    EXPECT_EQ(GetPrinterW(job.get(), 2, nullptr, 0, &needed), FALSE);
    EXPECT_NE(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The code was cleared before the call, so this also proves that the fault set an error of its
    // own.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    SetLastError(0);
    EXPECT_EQ(GetPrinterW(job.get(), 2, nullptr, 0, &needed), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << "the fault outlived its call";
}

// The names of a NUL-separated list ended by an empty name; stops at limit
// characters so that a missing end cannot run away.
std::vector<std::u16string> SplitList(const char16_t* list, std::size_t limit) {
    std::vector<std::u16string> names;
    std::size_t at = 0;
    // The limit is tested before the character is read, so the loop itself does not look beyond
    // the room given.
    while (at < limit && list[at] != 0) {
        std::u16string name(list + at);
        // Steps over the name and its NUL. For "one.ini" that moves from 0 to 8, where a second
        // NUL ends the list.
        at += name.size() + 1;
        names.push_back(name);
    }
    // Stopping below the limit means that the empty name was found; reaching the limit means that
    // it was not.
    EXPECT_LT(at, limit) << "the list has no empty name at its end";
    return names;
}

TEST_F(PrinterInfoTest, GetPrinterDriverTakesTwoCalls) {
    struct Case {
        std::u16string list;
        std::vector<std::u16string> names;
    };
    // The s suffix on the first list keeps its inner NUL, because a string built from a plain
    // literal would end there. The lists carry no closing NULs of their own.
    const Case cases[] = {
        {u"\\drivers\\vdra.ini\0other.dll"s, {u"\\drivers\\vdra.ini", u"other.dll"}},
        {u"one.ini", {u"one.ini"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        standin::JobConfig config;
        config.hasDriverInfo = true;
        config.dependentFiles = c.list;
        JobPtr job = MakeJob(config);
        ASSERT_NE(job, nullptr);

        DWORD needed = 0;
        SetLastError(0);
        ASSERT_EQ(GetPrinterDriverW(job.get(), nullptr, 3, nullptr, 0, &needed), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // The + 2 is for the NUL that ends the last name and the one that ends the list. "one.ini"
        // therefore needs at least 9 characters, or 18 bytes, beyond the structure.
        ASSERT_GE(needed, sizeof(DRIVER_INFO_3W) + (c.list.size() + 2) * sizeof(char16_t));

        std::vector<BYTE> buffer(needed);
        DWORD again = 0;
        EXPECT_EQ(GetPrinterDriverW(job.get(), nullptr, 3, buffer.data(), needed - 1, &again), FALSE);
        ASSERT_EQ(GetPrinterDriverW(job.get(), nullptr, 3, buffer.data(), needed, &again), TRUE);
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
        ASSERT_NE(info->pDependentFiles, nullptr);
        const auto* text = reinterpret_cast<const BYTE*>(info->pDependentFiles);
        // This has to be an ASSERT, because the room computed next is only meaningful when text
        // points into the buffer.
        ASSERT_TRUE(text >= buffer.data() + sizeof(DRIVER_INFO_3W) && text < buffer.data() + needed);
        // Characters left between the start of the list and the end of the buffer, which is the
        // most SplitList may walk through.
        const std::size_t room = static_cast<std::size_t>(buffer.data() + needed - text) / sizeof(char16_t);
        EXPECT_EQ(SplitList(info->pDependentFiles, room), c.names);
    }
}

TEST_F(PrinterInfoTest, GetPrinterDriverRefusals) {
    // Without driver information the first call already fails, asking for nothing.
    JobPtr bare = MakeJob({});
    ASSERT_NE(bare, nullptr);
    // The odd starting value shows that the call really stored 0 and did not just leave the
    // variable alone.
    DWORD needed = 1234;
    EXPECT_EQ(GetPrinterDriverW(bare.get(), nullptr, 3, nullptr, 0, &needed), FALSE);
    EXPECT_EQ(needed, 0u);

    standin::JobConfig config;
    config.hasDriverInfo = true;
    config.dependentFiles = u"a.ini";
    JobPtr job = MakeJob(config);
    ASSERT_NE(job, nullptr);
    // Level 2 is refused even with driver information present. This call comes before the arming,
    // so it does not use up the fault.
    EXPECT_EQ(GetPrinterDriverW(job.get(), nullptr, 2, nullptr, 0, &needed), FALSE);
    standin::ArmFault(standin::Fault::GetPrinterDriver, 1);
    // Set again because the call above may have changed it, and the check below must see a fresh
    // 0.
    needed = 1234;
    EXPECT_EQ(GetPrinterDriverW(job.get(), nullptr, 3, nullptr, 0, &needed), FALSE);
    EXPECT_EQ(needed, 0u);
}

}  // namespace
