// Files, folders, the environment and the all-users folder: what the page
// store and its replay rely on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "platform/module_image.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using standin::Fault;
using standintest::StandinTest;
using standintest::TempDir;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// Grants every kind of sharing, so an open that passes this and is still refused was refused
// because of the handle already held, not because of anything the new open withholds.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes at the end of the scope, so that a failed assertion leaves no open
// file for the accounting check to trip over.
class FileHandle {
public:
    // Takes ownership of the handle. A failed open may be wrapped too: INVALID_HANDLE_VALUE is the
    // empty state, which Close skips.
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    // Two owners of one handle would close it twice. Deleting the copy operations also leaves the
    // class without a move, so it has to be constructed in place, as FaultPointTest does with
    // emplace.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    // Passes on what CloseHandle returned, or FALSE when there is nothing to close. The handle is
    // forgotten afterwards so that the destructor does not close it again; a test that needs the
    // old value must copy get() first.
    BOOL Close() {
        BOOL result = FALSE;
        if (valid()) {
            result = CloseHandle(h_);
            h_ = INVALID_HANDLE_VALUE;
        }
        return result;
    }

private:
    HANDLE h_;
};

// Reads past the functions under test, straight from the system, so it shows what really reached
// the disk. Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty
// string, just as an empty file does.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream truncates an existing file and closes at the end of the statement, so the
// bytes are in place before the next call. It does not go through CreateFileW, so OpenFiles does
// not count it.
void Put(const fs::path& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask drops
// the file type and keeps the permission, set-id and sticky bits, which lets callers compare with
// plain values such as 0600. If lstat fails the expectation reports it and the zeroed struct gives
// 0.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask belongs to the whole process, so a test must put it back or later tests would create
// files under it. The umask call returns the previous mask, which makes setting and saving one
// step.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// A variable of the process environment, restored afterwards.
class ProcessVariable {
public:
    // A null value means the variable is to be unset. The old value is copied into a string before
    // the change, because the pointer from getenv need not survive setenv. An empty old_ records
    // that the variable was absent, which is different from being present and empty.
    ProcessVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Objects for the same name may be nested: they are destroyed in reverse order, so each puts
    // back what it found. In the temporary folder test an inner TMPDIR unset gives way to the
    // outer value when its block ends.
    ~ProcessVariable() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ProcessVariable(const ProcessVariable&) = delete;
    ProcessVariable& operator=(const ProcessVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Name spells an entry for the calls under test and Path spells the same entry for
// std::filesystem, so results are checked by a second route. These helpers are public because the
// lambdas in kFaultCases call them from outside the class.
class FilesTest : public StandinTest {
public:
    // The Windows-style name of an entry of the test folder: the folder as the
    // system spells it, then backslashes, as the drivers build names.
    std::u16string Name(const std::u16string& relative) const { return dir_.path().u16string() + u"\\" + relative; }
    fs::path Path(const std::string& relative) const { return dir_.path() / relative; }

    // Returns a bare handle that the caller owns, so it is normally wrapped in a FileHandle at
    // once. The cases that vary the attributes or the template call CreateFileW directly.
    HANDLE Open(const std::u16string& relative, DWORD access, DWORD share, DWORD disposition) const {
        return CreateFileW(Name(relative).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Tests compare this with a count taken earlier in the same test and not with a fixed number,
    // so a file that a test holds on purpose does not disturb the check.
    long OpenFiles() const { return standin::LiveCount(standin::Account::OpenFiles); }

protected:
    TempDir dir_;
};

// ---- Dispositions ---------------------------------------------------------

enum class Existing { None, File, Folder };

// One row gives the state before the open, the open itself and the state after it. For a folder
// the contents are not compared, so the empty string in those rows only says that the entry must
// still exist.
struct DispositionCase {
    const char* label;
    DWORD access;
    DWORD disposition;
    Existing existing;
    DWORD error;                // 0: the open succeeds
    const char* contentsAfter;  // nullptr: no file there afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the label in messages; without it
// the parameter would appear as a dump of its bytes.
void PrintTo(const DispositionCase& c, std::ostream* os) { *os << c.label; }

class DispositionTest : public FilesTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(DispositionTest, OpensCreatesOrRefusesAsTheDispositionSays) {
    const DispositionCase& c = GetParam();
    const fs::path path = Path("entry");
    if (c.existing == Existing::File) {
        Put(path, "old");
    } else if (c.existing == Existing::Folder) {
        fs::create_directory(path);
    }
    // Taken after the setup and just before the open, so the later comparisons measure this one
    // open: one more when it succeeds, no change when it is refused.
    const long open = OpenFiles();
    // Clears any code left by earlier calls, so that the value compared below can only come from
    // the open itself.
    SetLastError(0);
    FileHandle file(Open(u"entry", c.access, 0, c.disposition));
    if (c.error == 0) {
        ASSERT_TRUE(file.valid()) << GetLastError();
        // valid() rules out only INVALID_HANDLE_VALUE, so null needs its own check: a successful
        // open that returned null would be taken for "no file".
        EXPECT_NE(file.get(), nullptr);
        EXPECT_EQ(OpenFiles(), open + 1);
        // Closed explicitly because the destructor drops the result. It also releases the
        // share-nothing handle before the contents are read.
        EXPECT_EQ(file.Close(), TRUE);
    } else {
        // The page store's "no file" is 0: a failure must not look like it.
        EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(OpenFiles(), open);
    }
    // A refused open must not leave an entry behind: ExistingOnMissing ends with nothing at that
    // path. Rows that start with a folder match neither branch once contentsAfter is set, since a
    // folder has no bytes to compare.
    if (c.contentsAfter == nullptr) {
        EXPECT_FALSE(fs::exists(path));
    } else if (c.existing != Existing::Folder) {
        EXPECT_EQ(Contents(path), c.contentsAfter);
    }
}

// The labels become parts of test names, so they must be unique and made of letters, digits or
// underscores. Note that a folder in the way gives ERROR_FILE_EXISTS for CREATE_NEW, because the
// name is taken, but ERROR_ACCESS_DENIED for the other two dispositions. AlwaysTruncates starts
// with "old" and must end with an empty file.
INSTANTIATE_TEST_SUITE_P(
    Files, DispositionTest,
    ::testing::Values(
        DispositionCase{"NewOnMissing", kReadWrite, CREATE_NEW, Existing::None, 0, ""},
        DispositionCase{"NewOnFile", kReadWrite, CREATE_NEW, Existing::File, ERROR_FILE_EXISTS, "old"},
        DispositionCase{"NewOnFolder", kReadWrite, CREATE_NEW, Existing::Folder, ERROR_FILE_EXISTS, ""},
        DispositionCase{"AlwaysOnMissing", kReadWrite, CREATE_ALWAYS, Existing::None, 0, ""},
        DispositionCase{"AlwaysTruncates", kReadWrite, CREATE_ALWAYS, Existing::File, 0, ""},
        DispositionCase{"AlwaysOnFolder", kReadWrite, CREATE_ALWAYS, Existing::Folder, ERROR_ACCESS_DENIED, ""},
        DispositionCase{"ExistingOnMissing", kReadWrite, OPEN_EXISTING, Existing::None, ERROR_FILE_NOT_FOUND, nullptr},
        DispositionCase{"ExistingKeeps", kReadWrite, OPEN_EXISTING, Existing::File, 0, "old"},
        DispositionCase{"ExistingOnFolder", kReadWrite, OPEN_EXISTING, Existing::Folder, ERROR_ACCESS_DENIED, ""},
        // The existence probe reads: a folder of that name is no file either.
        DispositionCase{"ProbeOnFolder", GENERIC_READ, OPEN_EXISTING, Existing::Folder, ERROR_ACCESS_DENIED, ""},
        DispositionCase{"ProbeOnFile", GENERIC_READ, OPEN_EXISTING, Existing::File, 0, "old"}),
    [](const auto& test) { return std::string(test.param.label); });

// A missing parent folder has an error of its own, ERROR_PATH_NOT_FOUND; a missing last component,
// as in the ExistingOnMissing row, gives ERROR_FILE_NOT_FOUND. Callers can tell the two apart.
TEST_F(FilesTest, CreatingInAMissingFolderFails) {
    SetLastError(0);
    EXPECT_EQ(Open(u"missing\\file", kReadWrite, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Each row differs in one argument from a call that would succeed: read and write access, share 0,
// CREATE_NEW, the normal attribute and no template. A refusal can therefore be pinned on that
// argument.
struct BadArguments {
    const char* label;
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD attributes;
    bool withTemplate;
};

TEST_F(FilesTest, RefusesWhatItDoesNotImplement) {
    const BadArguments cases[] = {
        {"open always", kReadWrite, 0, 4, FILE_ATTRIBUTE_NORMAL, false},
        {"disposition 0", kReadWrite, 0, 0, FILE_ATTRIBUTE_NORMAL, false},
        {"other access right", kReadWrite | 0x10000000, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, false},
        {"unknown share bit", kReadWrite, 0x8, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, false},
        {"other attribute", kReadWrite, 0, CREATE_NEW, 0x100, false},
        {"template file", kReadWrite, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, true},
    };
    // Its address merely serves as a template argument that is not null.
    int marker = 0;
    for (const BadArguments& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        const HANDLE h = CreateFileW(Name(u"file").c_str(), c.access, c.share, nullptr, c.disposition, c.attributes,
                                     c.withTemplate ? &marker : nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // The arguments must be refused before anything is created. A file left by one row would
        // also make a later CREATE_NEW row fail for the wrong reason.
        EXPECT_FALSE(fs::exists(Path("file")));
    }
}

// ---- Permissions and links ---------------------------------------------------

TEST_F(FilesTest, NewFilesAndFoldersAreForTheOwnerOnlyWhateverTheUmask) {
    // 0: nothing is taken away, so a mode that lets others in would show;
    // 0277: the owner bits come back all the same.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        // The suffix is the mask in decimal, so 022 gives "new18" and 0277 gives "new191", and
        // each round has names of its own for CREATE_NEW.
        const std::string suffix = std::to_string(mask);
        // Decimal digits are ASCII, so copying char by char gives correct UTF-16. This would not
        // hold for other text.
        const std::u16string suffixWide(suffix.begin(), suffix.end());
        {
            // Declared first in the block, so it is destroyed last: the handles close and then the
            // old umask returns, before the modes are read.
            ScopedUmask umask(mask);
            FileHandle created(Open(u"new" + suffixWide, kReadWrite, 0, CREATE_NEW));
            FileHandle truncated(Open(u"always" + suffixWide, kReadWrite, 0, CREATE_ALWAYS));
            EXPECT_TRUE(created.valid());
            EXPECT_TRUE(truncated.valid());
            EXPECT_EQ(CreateDirectoryW(Name(u"folder" + suffixWide).c_str(), nullptr), TRUE);
        }
        // The mode passed at creation is not enough here. With umask 0277 a file asked for as 0600
        // would end as 0400, and a folder asked for as 0700 would end as 0500, so the owner's
        // write bit has to be restored after the system has applied the mask.
        EXPECT_EQ(ModeOf(Path("new" + suffix)), 0600u);
        EXPECT_EQ(ModeOf(Path("always" + suffix)), 0600u);
        EXPECT_EQ(ModeOf(Path("folder" + suffix)), 0700u);
    }
}

struct LinkCase {
    const char* label;
    DWORD disposition;
    const char* link;
    DWORD error;
};

// The two dispositions refuse a link differently. For CREATE_NEW the name is taken, even when the
// link leads nowhere, while CREATE_ALWAYS must deny access, since following the link would
// truncate or create a file somewhere else.
TEST_F(FilesTest, CreatingNeverFollowsASymbolicLink) {
    Put(Path("target"), "secret");
    fs::create_symlink(Path("target"), Path("link"));
    // Following this link with a creating open would make the file "nowhere", whose absence is
    // checked after the loop.
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    const LinkCase cases[] = {
        {"new over a link", CREATE_NEW, "link", ERROR_FILE_EXISTS},
        {"always over a link", CREATE_ALWAYS, "link", ERROR_ACCESS_DENIED},
        {"new over a dangling link", CREATE_NEW, "dangling", ERROR_FILE_EXISTS},
        {"always over a dangling link", CREATE_ALWAYS, "dangling", ERROR_ACCESS_DENIED},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        const std::string link = c.link;
        FileHandle file(Open(std::u16string(link.begin(), link.end()), kReadWrite, 0, c.disposition));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Contents(Path("target")), "secret");
    EXPECT_FALSE(fs::exists(Path("nowhere")));

    // Opening an existing name may go through a link.
    FileHandle through(Open(u"link", GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(through.valid());
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_EQ(ReadFile(through.get(), buffer, sizeof(buffer), &read, nullptr), TRUE);
    // The string is built from the count that was read, not from a terminating NUL, so extra or
    // missing bytes would show.
    EXPECT_EQ(std::string(buffer, read), "secret");
}

// ---- Share modes ---------------------------------------------------------------

TEST_F(FilesTest, ShareZeroKeepsAFileToItsOneHandle) {
    Put(Path("page"), "bytes");
    // A hard link gives the same file a second, unrelated name. The refusals below can only hold
    // if sharing is tracked by the file's identity and not by its spelling.
    fs::create_hard_link(Path("page"), Path("alias"));
    FileHandle held(Open(u"page", kReadWrite, 0, OPEN_EXISTING));
    ASSERT_TRUE(held.valid());

    // The same file however it is named: the Windows-style name, the system's
    // own name and a second link.
    const std::u16string names[] = {Name(u"page"), Path("page").u16string(), Name(u"alias")};
    for (const std::u16string& name : names) {
        SCOPED_TRACE(standintest::Ascii(name));
        // Even an open that asks for no access at all.
        for (DWORD access : {DWORD{0}, DWORD{GENERIC_READ}}) {
            // CREATE_ALWAYS is tried as well because it could do damage: the sharing check has to
            // come before truncation, or a refused open would already have emptied the file.
            for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
                SetLastError(0);
                FileHandle other(
                    CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
                EXPECT_FALSE(other.valid());
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            }
        }
        SetLastError(0);
        // Deleting conflicts with a holder that does not share deletion, and this must hold for
        // the alias too, although removing that name would leave the file reachable as "page".
        EXPECT_EQ(DeleteFileW(name.c_str()), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // A refused CREATE_ALWAYS truncated nothing, a refused delete removed nothing.
    EXPECT_EQ(Contents(Path("page")), "bytes");

    // The close must give up the file's claim entirely: the same exclusive open and then a delete
    // succeed, though both were refused a moment ago. The second handle is closed before the
    // delete, since it shares nothing either.
    EXPECT_EQ(held.Close(), TRUE);
    FileHandle again(Open(u"page", kReadWrite, 0, OPEN_EXISTING));
    EXPECT_TRUE(again.valid());
    EXPECT_EQ(again.Close(), TRUE);
    EXPECT_EQ(DeleteFileW(Name(u"page").c_str()), TRUE);
    EXPECT_FALSE(fs::exists(Path("page")));
}

TEST_F(FilesTest, SharedOpensCoexistButShareZeroJoinsNone) {
    Put(Path("shared"), "x");
    // Sharing is checked both ways: each open's access must be allowed by the other's share mode.
    // Here the second handle writes, which the first permits, and the first reads, which the
    // second permits.
    FileHandle first(Open(u"shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    FileHandle second(Open(u"shared", kReadWrite, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_TRUE(first.valid());
    EXPECT_TRUE(second.valid());
    SetLastError(0);
    // The access asked for would be allowed by both holders. What conflicts is the share mode of
    // 0, which forbids the reading and writing they already have open.
    FileHandle exclusive(Open(u"shared", GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_FALSE(exclusive.valid());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Deleting needs every handle to share deletion.
    SetLastError(0);
    EXPECT_EQ(DeleteFileW(Name(u"shared").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(FilesTest, AFileOpenWithShareDeleteCanBeDeleted) {
    FileHandle file(Open(u"doomed", kReadWrite, kShareAll, CREATE_NEW));
    ASSERT_TRUE(file.valid());
    // The name disappears at once, while the first handle is still open, instead of waiting for
    // the last close.
    EXPECT_EQ(DeleteFileW(Name(u"doomed").c_str()), TRUE);
    EXPECT_FALSE(fs::exists(Path("doomed")));
    // Deleted: a new file of that name is another file, free to open.
    FileHandle reborn(Open(u"doomed", kReadWrite, 0, CREATE_NEW));
    // The first handle is still open here and its file had the same name. If sharing were tracked
    // by name, this share-nothing open would be refused.
    EXPECT_TRUE(reborn.valid());
}

// ---- Reading and writing ----------------------------------------------------------

class ReadToEndTest : public FilesTest, public ::testing::WithParamInterface<DWORD> {};

// The replay reads 500-byte pieces until one comes back short.
TEST_P(ReadToEndTest, OnlyTheLastReadIsShort) {
    const DWORD size = GetParam();
    std::string data(size, '\0');
    for (DWORD i = 0; i < size; ++i) {
        // The letters repeat every 23 bytes, which does not divide 500, so neighbouring pieces
        // differ: the second piece begins 17 letters into the cycle, with 'r'. A piece that was
        // repeated, lost or swapped would spoil the final comparison.
        data[i] = static_cast<char>('a' + i % 23);
    }
    {
        // The block ends the writer's life before the file is opened again; with share 0 the
        // second open would otherwise be refused.
        FileHandle file(Open(u"page.txt", kReadWrite, 0, CREATE_NEW));
        ASSERT_TRUE(file.valid());
        DWORD written = 0;
        EXPECT_EQ(WriteFile(file.get(), data.data(), size, &written, nullptr), TRUE);
        EXPECT_EQ(written, size);
    }
    FileHandle file(Open(u"page.txt", kReadWrite, 0, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    std::string back;
    std::vector<DWORD> pieces;
    for (;;) {
        char buffer[500];
        // Starts larger than the buffer, so a call that reports success without setting the count
        // is stopped by the check below, before append could run past the buffer.
        DWORD read = 12345;
        ASSERT_EQ(ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr), TRUE);
        ASSERT_LE(read, sizeof(buffer));
        pieces.push_back(read);
        back.append(buffer, read);
        // A full piece cannot tell whether more follows, so the loop ends only on a short one. A
        // file whose size is a multiple of 500 therefore takes one extra read, which returns 0
        // bytes.
        if (read < sizeof(buffer)) {
            break;
        }
    }
    // The expected sequence is the full pieces followed by the remainder, which may be 0. For 1300
    // bytes that is 500, 500, 300; for 1000 bytes it is 500, 500, 0; for an empty file it is a
    // single 0.
    std::vector<DWORD> expected(size / 500, 500);
    expected.push_back(size % 500);
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(back, data);
    // At the end every read gives 0.
    char extra[4];
    // Preset to a value other than 0, so the check proves that the call wrote the count.
    DWORD read = 7;
    EXPECT_EQ(ReadFile(file.get(), extra, sizeof(extra), &read, nullptr), TRUE);
    EXPECT_EQ(read, 0u);
}

// The sizes lie on both sides of one piece and on exact multiples of it. The largest gives 140
// full pieces and then a read of 0.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadToEndTest, ::testing::Values(0u, 1u, 499u, 500u, 1000u, 1300u, 70000u));

TEST_F(FilesTest, AccessIsWhatTheHandleAskedFor) {
    Put(Path("data"), "abc");
    char buffer[4] = {};
    // Preset to a wrong value: a refused read or write has to set the count to 0, so a caller who
    // looks only at the count does not think bytes were moved.
    DWORD count = 9;
    {
        FileHandle reader(Open(u"data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        ASSERT_TRUE(reader.valid());
        SetLastError(0);
        EXPECT_EQ(WriteFile(reader.get(), "z", 1, &count, nullptr), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(count, 0u);
        SetLastError(0);
        // The handle may read, so the refusal comes from the missing count: without an overlapped
        // structure there is no other way to report how much was read.
        EXPECT_EQ(ReadFile(reader.get(), buffer, 1, nullptr, nullptr), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    {
        // Share 0 works here only because the reader was closed at the end of the block above.
        FileHandle writer(Open(u"data", GENERIC_WRITE, 0, OPEN_EXISTING));
        ASSERT_TRUE(writer.valid());
        SetLastError(0);
        count = 9;
        EXPECT_EQ(ReadFile(writer.get(), buffer, 1, &count, nullptr), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(Contents(Path("data")), "abc");
}

TEST_F(FilesTest, CloseHandleTakesOnlyOpenFileHandles) {
    FileHandle file(Open(u"f", kReadWrite, 0, CREATE_NEW));
    ASSERT_TRUE(file.valid());
    // Copied before Close, which resets the wrapper to INVALID_HANDLE_VALUE.
    const HANDLE stale = file.get();
    EXPECT_EQ(file.Close(), TRUE);

    HANDLE job = standin::CreateJob({});
    ASSERT_NE(job, nullptr);
    HMODULE module = LoadLibraryW(u"USERENV.DLL");
    ASSERT_NE(module, nullptr);
    int local = 0;
    // Covers a handle already closed, the two values that stand for no handle, live objects of
    // other kinds and the address of a plain variable. The last must be refused by looking it up,
    // without treating what it points at as a file object.
    const HANDLE others[] = {stale, INVALID_HANDLE_VALUE, nullptr, job, module, &local};
    for (HANDLE h : others) {
        SetLastError(0);
        EXPECT_EQ(CloseHandle(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // A stale handle reaches nothing.
    char c = 0;
    DWORD count = 0;
    SetLastError(0);
    EXPECT_EQ(ReadFile(stale, &c, 1, &count, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The module and the job were passed to CloseHandle above. That their own release functions
    // still succeed shows that the refusals left them untouched.
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_TRUE(standin::CloseJob(job, false));
}

// ---- Deleting, folders ----------------------------------------------------------

TEST_F(FilesTest, DeleteFileRemovesFilesOnly) {
    Put(Path("file"), "x");
    fs::create_directory(Path("folder"));
    EXPECT_EQ(DeleteFileW(Name(u"file").c_str()), TRUE);
    EXPECT_FALSE(fs::exists(Path("file")));

    // The first row names the file deleted just above, so it also shows that a second delete
    // reports the name as missing.
    const struct {
        const char16_t* name;
        DWORD error;
    } refused[] = {{u"file", ERROR_FILE_NOT_FOUND}, {u"folder", ERROR_ACCESS_DENIED}};
    for (const auto& c : refused) {
        SCOPED_TRACE(standintest::Ascii(c.name));
        SetLastError(0);
        EXPECT_EQ(DeleteFileW(Name(c.name).c_str()), FALSE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(FilesTest, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
    EXPECT_EQ(CreateDirectoryW(Name(u"doc").c_str(), nullptr), TRUE);
    EXPECT_TRUE(fs::is_directory(Path("doc")));
    Put(Path("doc/BKT411.txt"), "page");
    Put(Path("plain"), "x");

    // Each row wraps a call in a function, so that functions of different kinds can share one loop
    // in which the last error is cleared immediately before the call. The rows run after "doc" has
    // been given a page, which is what makes its removal fail.
    const struct {
        const char* label;
        std::function<BOOL()> call;
        DWORD error;
    } refused[] = {
        {"create existing", [&] { return CreateDirectoryW(Name(u"doc").c_str(), nullptr); }, ERROR_ALREADY_EXISTS},
        {"create in missing", [&] { return CreateDirectoryW(Name(u"none\\sub").c_str(), nullptr); },
         ERROR_PATH_NOT_FOUND},
        {"remove non-empty", [&] { return RemoveDirectoryW(Name(u"doc").c_str()); }, ERROR_DIR_NOT_EMPTY},
        {"remove missing", [&] { return RemoveDirectoryW(Name(u"none").c_str()); }, ERROR_FILE_NOT_FOUND},
        {"remove a file", [&] { return RemoveDirectoryW(Name(u"plain").c_str()); }, ERROR_DIRECTORY},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        EXPECT_EQ(c.call(), FALSE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // None of the refused calls may have changed anything, in particular the folder that could not
    // be removed must still hold its page.
    EXPECT_EQ(Contents(Path("doc/BKT411.txt")), "page");
    EXPECT_TRUE(fs::exists(Path("plain")));

    // The order matters: the same folder that was refused while it held a page can be removed once
    // the page is gone.
    EXPECT_EQ(DeleteFileW(Name(u"doc\\BKT411.txt").c_str()), TRUE);
    EXPECT_EQ(RemoveDirectoryW(Name(u"doc").c_str()), TRUE);
    EXPECT_FALSE(fs::exists(Path("doc")));
}

// ---- Deleting at the end of the process ----------------------------------------------

TEST_F(FilesTest, MoveFileExRefusesEveryUseButDelayedDeletion) {
    Put(Path("probe"), "x");
    // The table below stores bare pointers into these strings, so they must be named variables
    // that outlive the loop.
    const std::u16string name = Name(u"probe");
    const std::u16string other = Name(u"moved");
    // Only the delay flag alone, with a name and no destination, is accepted. "delay and replace"
    // shows that an extra flag spoils the request, and "delayed move" that a destination does.
    const struct {
        const char* label;
        const char16_t* from;
        const char16_t* to;
        DWORD flags;
    } cases[] = {
        {"no flags", name.c_str(), nullptr, 0},
        {"replace existing", name.c_str(), nullptr, 1},
        {"delay and replace", name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | 1},
        {"delayed move", name.c_str(), other.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT},
        {"plain move", name.c_str(), other.c_str(), 0},
        {"no name", nullptr, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        EXPECT_EQ(MoveFileExW(c.from, c.to, c.flags), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Contents(Path("probe")), "x");
    EXPECT_FALSE(fs::exists(Path("moved")));
}

using FilesDeathTest = FilesTest;

// In a child process, so that the deletion at its end can be seen.
TEST_F(FilesDeathTest, DelayedDeletionKeepsTheNameUntilTheProcessEnds) {
    Put(Path("scheduled"), "x");
    Put(Path("kept"), "y");
    const std::u16string name = Name(u"scheduled");
    // The block runs in a child process, which reports through its exit code: 0 only if the
    // request was accepted and the file was still there just before the exit. The call to
    // std::exit matters, since it ends the process normally and runs its exit handlers.
    EXPECT_EXIT(
        {
            const bool accepted = MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) == TRUE;
            const bool stillThere = fs::exists(Path("scheduled"));
            std::exit(accepted && stillThere ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Checked in the parent, after the child has ended. The second file shows that only the
    // scheduled name was removed.
    EXPECT_FALSE(fs::exists(Path("scheduled")));
    EXPECT_EQ(Contents(Path("kept")), "y");
}

// ---- Names ----------------------------------------------------------------------------

struct NarrowName {
    const char* label;
    USHORT ansi;
    const char* narrow;      // relative, in the ANSI code page
    const char* systemName;  // the UTF-8 name that must appear
};

void PrintTo(const NarrowName& c, std::ostream* os) { *os << c.label; }

class NarrowNameTest : public FilesTest, public ::testing::WithParamInterface<NarrowName> {};

TEST_P(NarrowNameTest, AnsiNamesReachTheSystemAsUtf8) {
    const NarrowName& c = GetParam();
    // Must come before the first CreateFileA, since the bytes of the name are interpreted by the
    // ANSI code page in force.
    standin::SetCodePages(c.ansi == 932 ? 932 : 437, c.ansi);
    // Needed by the row whose name has a backslash in it; for the others it is an unused
    // neighbour.
    fs::create_directory(Path("sub"));
    const std::string name = dir_.path().string() + "\\" + c.narrow;
    FileHandle file(CreateFileA(name.c_str(), kReadWrite, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << GetLastError();
    DWORD written = 0;
    EXPECT_EQ(WriteFile(file.get(), "ok", 2, &written, nullptr), TRUE);
    EXPECT_EQ(file.Close(), TRUE);
    // Looks for the file under its UTF-8 name through the system, so a name that was passed on
    // byte for byte or converted by the wrong code page would not be found.
    EXPECT_EQ(Contents(Path(c.systemName)), "ok");

    // The replay opens by the narrow name and deletes by the wide one.
    FileHandle again(CreateFileA(name.c_str(), kReadWrite, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(again.valid());
    EXPECT_EQ(again.Close(), TRUE);
    EXPECT_EQ(DeleteFileW((dir_.path() / c.systemName).u16string().c_str()), TRUE);
    EXPECT_FALSE(fs::exists(Path(c.systemName)));
}

// In code page 1252 the byte E9 is U+00E9, which is C3 A9 in UTF-8, and 80 is the euro sign, E2 82
// AC. In 932 the bytes 83 5C form one character, U+30BD, or E3 82 BD. Backslashes must therefore
// be replaced after decoding: done on the raw bytes, the replacement would cut that character in
// two.
INSTANTIATE_TEST_SUITE_P(CodePages, NarrowNameTest,
                         ::testing::Values(NarrowName{"Ascii", 1252, "BKT411.txt", "BKT411.txt"},
                                           NarrowName{"EAcute1252", 1252, "caf\xE9.txt", "caf\xC3\xA9.txt"},
                                           NarrowName{"Euro1252", 1252, "\x80.tmp", "\xE2\x82\xAC.tmp"},
                                           NarrowName{"Backslash", 1252, "sub\\page.txt", "sub/page.txt"},
                                           // The second byte of this kana is 0x5C: no separator.
                                           NarrowName{"KanaWithTrail5C", 932, "\x83\x5C.txt", "\xE3\x82\xBD.txt"}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(FilesTest, WideNamesAreUtf16) {
    // The last name lies outside the basic plane, so it is two UTF-16 units. They must be joined
    // into one four-byte UTF-8 sequence; converting each surrogate by itself would give another
    // name.
    const struct {
        const char16_t* wide;
        const char* systemName;
    } cases[] = {
        {u"caf\u00E9", "caf\xC3\xA9"},
        {u"\u30BD", "\xE3\x82\xBD"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemName);
        FileHandle file(Open(c.wide, kReadWrite, 0, CREATE_NEW));
        EXPECT_TRUE(file.valid());
        EXPECT_TRUE(fs::exists(Path(c.systemName)));
    }
}

// ---- Fault points ------------------------------------------------------------------------

// Each case makes three calls of its kind with the second one armed (and,
// "and after", the third too), then compares what is left on disk or read
// with what the successful calls alone would leave.
class FaultPointTest;

// The steps run in the order prepare, three attempts, state. The functions take the fixture by
// reference, so the forward declaration is enough for these signatures, and the table can be
// written once the class is complete.
struct FaultCase {
    const char* label;
    Fault kind;
    DWORD error;
    std::function<void(FaultPointTest&)> prepare;
    std::function<bool(FaultPointTest&, int)> attempt;
    std::function<std::string(FaultPointTest&)> state;
    // From which of the three calls succeeded.
    std::function<std::string(const std::vector<bool>&)> expected;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FaultPointTest : public FilesTest, public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {
public:
    // Adds a single digit, so it suits only indices 0 to 9; index 1 with the stem "new" names the
    // entry "new1".
    std::u16string Indexed(const char16_t* stem, int i) const { return Name(stem + std::u16string(1, u'0' + i)); }
    // Gives the digits of the entries that exist, in rising order, so it can be compared directly
    // with Indices: if entries 0 and 2 are there, the result is "02".
    std::string Existing(const char* stem) const {
        std::string names;
        for (int i = 0; i < 3; ++i) {
            if (fs::exists(Path(stem + std::to_string(i)))) {
                names += std::to_string(i);
            }
        }
        return names;
    }

    // Filled only by the kinds that read or write, whose three attempts must share one handle and
    // its file position. The optional is needed because FileHandle has no default constructor.
    std::optional<FileHandle> file_;
    std::string got_;
};

// Lists the positions whose outcome equals which. For success, failure, success it gives "02" when
// asked for true and "1" when asked for false; the delete case uses the latter, because the files
// left over are those whose deletion failed.
std::string Indices(const std::vector<bool>& ok, bool which) {
    std::string out;
    for (std::size_t i = 0; i < ok.size(); ++i) {
        if (ok[i] == which) {
            out += std::to_string(i);
        }
    }
    return out;
}

const FaultCase kFaultCases[] = {
    {"Create", Fault::FileCreate, ERROR_ACCESS_DENIED, [](FaultPointTest&) {},
     [](FaultPointTest& t, int i) {
         // The handle closes when the lambda returns, after valid() has been evaluated, so a
         // successful create does not change the count of open files compared at the end of the
         // test.
         FileHandle file(CreateFileW(t.Indexed(u"new", i).c_str(), kReadWrite, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
         return file.valid();
     },
     [](FaultPointTest& t) { return t.Existing("new"); }, [](const auto& ok) { return Indices(ok, true); }},
    {"Read", Fault::FileRead, ERROR_READ_FAULT,
     [](FaultPointTest& t) {
         Put(t.Path("data"), "abc");
         t.file_.emplace(CreateFileW(t.Name(u"data").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
     },
     [](FaultPointTest& t, int) {
         // Reads one byte for each attempt from "abc". With only the second call failing, the
         // bytes collected are "ab" and not "ac", which shows that the failed read did not move
         // the position.
         char c = 0;
         DWORD read = 9;
         const BOOL ok = ReadFile(t.file_->get(), &c, 1, &read, nullptr);
         EXPECT_EQ(read, ok == TRUE ? 1u : 0u);
         t.got_.append(&c, read);
         return ok == TRUE;
     },
     // A failed read takes nothing: the next one gets the next byte.
     [](FaultPointTest& t) { return t.got_; },
     [](const auto& ok) { return std::string("abc").substr(0, Indices(ok, true).size()); }},
    {"Write", Fault::FileWrite, ERROR_WRITE_FAULT,
     [](FaultPointTest& t) {
         t.file_.emplace(
             CreateFileW(t.Name(u"data").c_str(), kReadWrite, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
     },
     [](FaultPointTest& t, int i) {
         // Each attempt writes its own index, so the file itself records which calls got through:
         // "02" when only the second fails, "0" when the third fails too.
         const char c = static_cast<char>('0' + i);
         DWORD written = 9;
         const BOOL ok = WriteFile(t.file_->get(), &c, 1, &written, nullptr);
         EXPECT_EQ(written, ok == TRUE ? 1u : 0u);
         return ok == TRUE;
     },
     [](FaultPointTest& t) { return Contents(t.Path("data")); }, [](const auto& ok) { return Indices(ok, true); }},
    {"Delete", Fault::FileDelete, ERROR_ACCESS_DENIED,
     [](FaultPointTest& t) {
         for (int i = 0; i < 3; ++i) {
             Put(t.Path("old" + std::to_string(i)), "x");
         }
     },
     [](FaultPointTest& t, int i) { return DeleteFileW(t.Indexed(u"old", i).c_str()) == TRUE; },
     [](FaultPointTest& t) { return t.Existing("old"); }, [](const auto& ok) { return Indices(ok, false); }},
    {"Folder", Fault::DirectoryCreate, ERROR_ACCESS_DENIED, [](FaultPointTest&) {},
     [](FaultPointTest& t, int i) { return CreateDirectoryW(t.Indexed(u"dir", i).c_str(), nullptr) == TRUE; },
     [](FaultPointTest& t) { return t.Existing("dir"); }, [](const auto& ok) { return Indices(ok, true); }},
};

TEST_P(FaultPointTest, TheArmedCallFailsAndLeavesNoMark) {
    const auto& [c, andAfter] = GetParam();
    // Setup comes before both the count and the arming: a file it opens belongs to the starting
    // count, and the calls it makes cannot use up the fault's counter.
    c.prepare(*this);
    const long open = OpenFiles();
    // The position counts calls from 1, so 2 hits the attempt with index 1. The last argument
    // decides whether the calls after it fail as well.
    standin::ArmFault(c.kind, 2, andAfter);
    std::vector<bool> ok;
    for (int i = 0; i < 3; ++i) {
        const bool fails = i == 1 || (andAfter && i == 2);
        SetLastError(0);
        ok.push_back(c.attempt(*this, i));
        EXPECT_EQ(ok.back(), !fails) << "call " << i;
        if (fails) {
            EXPECT_EQ(GetLastError(), c.error) << "call " << i;
        }
    }
    // The expected state is worked out from the outcomes actually seen, so it stays meaningful
    // even if one of the checks in the loop has failed.
    EXPECT_EQ(c.state(*this), c.expected(ok));
    EXPECT_EQ(OpenFiles(), open);
    // Comes after the count, which includes this handle. Left to the fixture's destructor, the
    // file would still be open while TearDown runs.
    file_.reset();
}

// Pairs each kind with both settings of the flag, which gives names such as "ReadOnce" and
// "ReadAndAfter".
INSTANTIATE_TEST_SUITE_P(Kinds, FaultPointTest, ::testing::Combine(::testing::ValuesIn(kFaultCases), ::testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).label) +
                                    (std::get<1>(test.param) ? "AndAfter" : "Once");
                         });

TEST_F(FilesTest, ShortWriteTakesHalfAndSaysSo) {
    FileHandle file(Open(u"page", kReadWrite, 0, CREATE_NEW));
    ASSERT_TRUE(file.valid());
    // Both kinds count every write: the failing first write is the short
    // kind's first call too.
    standin::ArmFault(Fault::FileWrite, 1);
    // Set to 2 although it is meant for the first write that gets through, because the write that
    // fails outright counts here as well.
    standin::ArmFault(Fault::FileShortWrite, 2);
    DWORD written = 9;
    EXPECT_EQ(WriteFile(file.get(), "lost", 4, &written, nullptr), FALSE);
    EXPECT_EQ(written, 0u);
    // Half of the 10 bytes are taken and the call still returns TRUE, so only the count reveals
    // the loss; a caller has to compare it with what was asked. The next write continues after
    // "01234", which gives "01234abc".
    EXPECT_EQ(WriteFile(file.get(), "0123456789", 10, &written, nullptr), TRUE);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(WriteFile(file.get(), "abc", 3, &written, nullptr), TRUE);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(Contents(Path("page")), "01234abc");
}

// ---- Environment ---------------------------------------------------------------------------

struct SizingCase {
    const char* label;
    const char16_t* value;  // nullptr: unset
    DWORD room;
    bool withBuffer;
    DWORD result;
    bool copied;
};

void PrintTo(const SizingCase& c, std::ostream* os) { *os << c.label; }

class EnvironmentSizingTest : public FilesTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(EnvironmentSizingTest, FollowsTheSizingRules) {
    const SizingCase& c = GetParam();
    if (c.value != nullptr) {
        standin::SetEnvironmentValue(u"VDRA_SIZING", c.value);
    } else {
        standin::UnsetEnvironmentValue(u"VDRA_SIZING");
    }
    // Longer than any value in the table and filled with a marker, so that a write beyond the
    // terminating NUL, or any write by a refused call, can be seen.
    std::u16string buffer(16, u'#');
    SetLastError(0);
    const DWORD result = GetEnvironmentVariableW(u"VDRA_SIZING", c.withBuffer ? buffer.data() : nullptr, c.room);
    EXPECT_EQ(result, c.result);
    if (c.copied) {
        const std::u16string value = c.value;
        EXPECT_EQ(buffer.substr(0, value.size() + 1), value + u'\0');
        EXPECT_EQ(buffer[value.size() + 1], u'#');
    } else {
        EXPECT_EQ(buffer, std::u16string(16, u'#'));
    }
    // A result of 0 is ambiguous: an empty value that fits gives it too. The last error is what
    // identifies a variable that is not set.
    if (c.value == nullptr) {
        EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    }
}

// "abc" needs 4 units with its NUL. Room for 4 copies it and returns 3; room for 3 copies nothing
// and returns 4. The empty value needs 1 unit, so with no room the result is 1, not 0.
INSTANTIATE_TEST_SUITE_P(Rules, EnvironmentSizingTest,
                         ::testing::Values(SizingCase{"Fits", u"abc", 10, true, 3, true},
                                           SizingCase{"Exact", u"abc", 4, true, 3, true},
                                           SizingCase{"NoRoomForNul", u"abc", 3, true, 4, false},
                                           SizingCase{"ZeroRoom", u"abc", 0, true, 4, false},
                                           SizingCase{"NoBuffer", u"abc", 10, false, 4, false},
                                           SizingCase{"EmptyFits", u"", 1, true, 0, true},
                                           SizingCase{"EmptyZeroRoom", u"", 0, true, 1, false},
                                           SizingCase{"Unset", nullptr, 10, true, 0, false}),
                         [](const auto& test) { return std::string(test.param.label); });

// Returns nothing for an unset variable, for an empty one and for one too long for the buffer. A
// length of 300 or more is the room needed, not the length of a copy, so the buffer must not be
// used then.
std::optional<std::u16string> Variable(const char16_t* name) {
    WCHAR buffer[300];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 300);
    if (length == 0 || length >= 300) {
        return std::nullopt;
    }
    return std::u16string(buffer, length);
}

TEST_F(FilesTest, TheOverlayLiesOverTheProcessEnvironment) {
    ProcessVariable process("VDRA_FILES_VAR", "caf\xC3\xA9");
    EXPECT_EQ(Variable(u"VDRA_FILES_VAR"), u"caf\u00E9");

    // The overlay is written in another letter case than the one used for the lookup, as Windows
    // ignores case in variable names.
    standin::SetEnvironmentValue(u"vdra_files_var", u"overlay");
    EXPECT_EQ(Variable(u"VDRA_FILES_VAR"), u"overlay");
    // Unsetting does not merely drop the overlay's value, which would bring the process variable
    // back into view; it hides the name until the overlay is cleared.
    standin::UnsetEnvironmentValue(u"Vdra_Files_Var");
    EXPECT_EQ(Variable(u"VDRA_FILES_VAR"), std::nullopt);

    standin::SetEnvironmentValue(u"VDRA_ONLY_HERE", u"x");
    // The reset removes both kinds of entry: the hidden process variable can be seen again, and
    // the name that existed only in the overlay is gone.
    standin::ResetForTest();
    EXPECT_EQ(Variable(u"VDRA_FILES_VAR"), u"caf\u00E9");
    EXPECT_EQ(Variable(u"VDRA_ONLY_HERE"), std::nullopt);
}

TEST_F(FilesTest, TempAndTmpDefaultToTheSystemTemporaryFolder) {
    ProcessVariable temp("TEMP", nullptr);
    ProcessVariable tmp("TMP", nullptr);
    // The trailing slash is there on purpose: the expected folder has none, so it must be taken
    // off, or names built by adding a backslash would get a double separator.
    ProcessVariable tmpdir("TMPDIR", (dir_.path().string() + "/").c_str());
    const std::u16string folder = dir_.path().u16string();
    EXPECT_EQ(Variable(u"TEMP"), folder);
    EXPECT_EQ(Variable(u"TMP"), folder);
    // Only those two: the store's later candidates stay unset.
    ProcessVariable profile("USERPROFILE", nullptr);
    EXPECT_EQ(Variable(u"USERPROFILE"), std::nullopt);
    {
        // Without TMPDIR the default falls back to "/tmp". The end of the block restores the test
        // folder.
        ProcessVariable noTmpdir("TMPDIR", nullptr);
        EXPECT_EQ(Variable(u"TEMP"), u"/tmp");
    }
    // A value, or an unset in the overlay, wins over the default.
    standin::SetEnvironmentValue(u"TEMP", u"/elsewhere");
    standin::UnsetEnvironmentValue(u"TMP");
    EXPECT_EQ(Variable(u"TEMP"), u"/elsewhere");
    EXPECT_EQ(Variable(u"TMP"), std::nullopt);
    // Giving the process a value does not undo the unset in the overlay. The order of lookup is
    // overlay, process, default, and the value shows only after the overlay has been cleared.
    ProcessVariable processTmp("TMP", "/from/process");
    EXPECT_EQ(Variable(u"TMP"), std::nullopt);
    standin::ClearEnvironmentOverlay();
    EXPECT_EQ(Variable(u"TMP"), u"/from/process");
}

// ---- The all-users folder through "USERENV.DLL" ------------------------------------------

struct RouteResult {
    bool loaded = false;
    bool found = false;
    BOOL result = FALSE;
    DWORD chars = 0;
    DWORD error = 0;
};

// As the page store reaches it: load, look up, call, release.
RouteResult AskAllUsersFolder(WCHAR* buffer, DWORD chars, const char16_t* module = u"USERENV.DLL") {
    RouteResult out;
    out.chars = chars;
    SetLastError(0);
    HMODULE h = LoadLibraryW(module);
    if (h == nullptr) {
        out.error = GetLastError();
        return out;
    }
    out.loaded = true;
    auto call = reinterpret_cast<PFN_GetAllUsersProfileDirectoryW>(GetProcAddress(h, "GetAllUsersProfileDirectoryW"));
    if (call != nullptr) {
        out.found = true;
        // Cleared again, so that a code left by loading or looking up is not taken for the call's
        // own.
        SetLastError(0);
        out.result = call(buffer, &out.chars);
        // Saved before FreeLibrary, which could change the last error.
        out.error = GetLastError();
    }
    // Also reached when the entry was not found, so each successful load is matched by one release
    // and the reference count returns to where it was.
    EXPECT_EQ(FreeLibrary(h), TRUE);
    return out;
}

class AllUsersTest : public FilesTest {
protected:
    long Refs() const { return standin::LiveCount(standin::Account::ModuleRefs); }
};

TEST_F(AllUsersTest, NoneConfiguredByDefault) {
    const long refs = Refs();
    WCHAR buffer[260] = {u'#'};
    // Module names are matched without regard to case, and the ".DLL" ending may be left off.
    for (const char16_t* module : {u"USERENV.DLL", u"userenv", u"UserEnv.Dll"}) {
        SCOPED_TRACE(standintest::Ascii(module));
        const RouteResult r = AskAllUsersFolder(buffer, 260, module);
        EXPECT_TRUE(r.loaded);
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.result, FALSE);
        // With no folder configured the buffer must stay as it was.
        EXPECT_EQ(buffer[0], u'#');
        EXPECT_EQ(Refs(), refs);
    }
    // ResetForTest forgets a configured folder.
    standin::SetAllUsersFolder(u"/shared");
    EXPECT_EQ(AskAllUsersFolder(buffer, 260).result, TRUE);
    standin::ResetForTest();
    EXPECT_EQ(AskAllUsersFolder(buffer, 260).result, FALSE);
}

TEST_F(AllUsersTest, SizingCalls) {
    const std::u16string folder = dir_.path().u16string() + u"/All Users";
    standin::SetAllUsersFolder(folder.c_str());
    // Counts the terminating NUL: a folder name of 20 units needs 21.
    const auto needed = static_cast<DWORD>(folder.size() + 1);
    const struct {
        const char* label;
        bool withBuffer;
        DWORD room;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"no buffer", false, 260, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {"zero room", true, 0, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {"no room for the NUL", true, needed - 1, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {"exact", true, needed, TRUE, 0},
        {"ample", true, 260, TRUE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string buffer(300, u'#');
        const RouteResult r = AskAllUsersFolder(c.withBuffer ? buffer.data() : nullptr, c.room);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.result, c.result);
        // The count comes back as the full room needed, NUL included, on success as well as on
        // refusal. This differs from GetEnvironmentVariableW, which leaves the NUL out once it has
        // copied the value.
        EXPECT_EQ(r.chars, needed);
        EXPECT_EQ(r.error, c.error);
        if (c.result == TRUE) {
            EXPECT_EQ(buffer.substr(0, needed), folder + u'\0');
            EXPECT_EQ(buffer[needed], u'#');
        } else {
            EXPECT_EQ(buffer, std::u16string(300, u'#'));
        }
    }
    // No count to read or write.
    HMODULE h = LoadLibraryW(u"USERENV.DLL");
    ASSERT_NE(h, nullptr);
    auto call = reinterpret_cast<PFN_GetAllUsersProfileDirectoryW>(GetProcAddress(h, "GetAllUsersProfileDirectoryW"));
    ASSERT_NE(call, nullptr);
    WCHAR buffer[260];
    SetLastError(0);
    EXPECT_EQ(call(buffer, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Only the wide function is offered; a lookup of its narrow counterpart gives null.
    EXPECT_EQ(GetProcAddress(h, "GetAllUsersProfileDirectoryA"), nullptr);
    EXPECT_EQ(FreeLibrary(h), TRUE);
}

constexpr unsigned char kResource[] = {1};
// The table and its bytes have static storage, so the pointer in the entry stays good for as long
// as the module is registered.
constexpr standin::ResourceEntry kDriverResources[] = {{258, 1, 1033, kResource, sizeof(kResource)}};

TEST_F(AllUsersTest, TheModuleOrItsEntryGoMissingOnlyWhereArmed) {
    standin::SetAllUsersFolder(u"/shared");
    standin::RegisterModule(u"vdrafiles", kDriverResources, std::size(kDriverResources));
    // Taken before the first load, so the later checks show that neither a failed load nor a
    // missing entry leaves a reference behind.
    const long refs = Refs();
    WCHAR buffer[260];

    // The module's fault counts only loads of "USERENV.DLL": a driver module
    // loaded in between neither fails nor moves the count on.
    standin::ArmFault(Fault::UserEnvModule, 2);
    EXPECT_TRUE(AskAllUsersFolder(buffer, 260).loaded);
    HMODULE driver = LoadLibraryW(u"vdrafiles");
    EXPECT_NE(driver, nullptr);
    EXPECT_EQ(FreeLibrary(driver), TRUE);
    // This is the second load of "USERENV.DLL" and so the one that fails; had the driver's load
    // been counted, the fault would have struck there. The load after it works again, since the
    // fault was armed for a single call.
    const RouteResult missing = AskAllUsersFolder(buffer, 260);
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.error, ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(Refs(), refs);
    EXPECT_EQ(AskAllUsersFolder(buffer, 260).result, TRUE);

    // Removes the first fault before the next is armed, so that the result below depends on the
    // entry lookup alone.
    standin::ClearFaults();
    standin::ArmFault(Fault::UserEnvEntry, 1);
    const RouteResult noEntry = AskAllUsersFolder(buffer, 260);
    EXPECT_TRUE(noEntry.loaded);
    EXPECT_FALSE(noEntry.found);
    EXPECT_EQ(Refs(), refs);
    const RouteResult again = AskAllUsersFolder(buffer, 260);
    EXPECT_TRUE(again.found);
    EXPECT_EQ(again.result, TRUE);
    EXPECT_EQ(std::u16string(buffer), u"/shared");

    // Registration is undone only after the driver module has been released above.
    standin::UnregisterModule(u"vdrafiles");
}

}  // namespace
