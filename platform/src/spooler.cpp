// Spooler jobs: ordered byte sinks with fault modes, and the printer and
// driver information the drivers query.
#include "platform/spooler.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "internal.h"
#include "output_file.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

struct Job {
    standin::JobConfig config;
    DWORD id = 0;
    std::vector<std::uint8_t> bytes;  // memory sink
    std::vector<DWORD> writeSizes;
    std::unique_ptr<standin::detail::OutputFile> file;  // file sink
    unsigned long long taken = 0;
    // Stays set once a write has failed, and keeps CloseJob from renaming the file into place.
    bool writeFailed = false;
    bool limitReached = false;
};

std::list<Job>& Jobs() {
    static std::list<Job> jobs;
    return jobs;
}

// Starts at 1, so that the 0 from JobId can stand for an unknown handle.
DWORD gNextJobId = 1;

Job* FindJob(HANDLE h) {
    for (Job& job : Jobs()) {
        if (static_cast<HANDLE>(&job) == h) {
            return &job;
        }
    }
    return nullptr;
}

bool Append(Job& job, const std::uint8_t* data, std::size_t count) {
    if (count == 0) {
        return true;
    }
    if (job.file != nullptr) {
        return job.file->Write(data, count);
    }
    job.bytes.insert(job.bytes.end(), data, data + count);
    return true;
}

std::size_t WideBytes(const std::u16string& text) { return (text.size() + 1) * sizeof(char16_t); }

// Copies text with its NUL behind the record and returns where it went.
LPWSTR PlaceString(BYTE*& cursor, const std::u16string& text, std::size_t units) {
    // units must be greater than the text length: the rest is filled with zeros, which end the
    // string, and a smaller value would wrap the subtraction.
    auto* place = reinterpret_cast<LPWSTR>(cursor);
    std::memcpy(place, text.data(), text.size() * sizeof(char16_t));
    std::memset(place + text.size(), 0, (units - text.size()) * sizeof(char16_t));
    cursor += units * sizeof(char16_t);
    return place;
}

}  // namespace

namespace standin {

HANDLE CreateJob(const JobConfig& config, std::string* error) {
    Jobs().emplace_back();
    Job& job = Jobs().back();
    job.config = config;
    if (!config.outputPath.empty()) {
        job.file = std::make_unique<detail::OutputFile>();
        std::string reason;
        if (!job.file->Open(config.outputPath, reason)) {
            if (error != nullptr) {
                *error = reason;
            }
            Jobs().pop_back();
            return nullptr;
        }
    }
    // Ids can reach the output; a job that could not be made takes none.
    job.id = gNextJobId++;
    detail::CountUp(Account::SpoolerJobs);
    return static_cast<HANDLE>(&job);
}

bool CloseJob(HANDLE h, bool commit, std::string* error) {
    Job* job = FindJob(h);
    if (job == nullptr) {
        return false;
    }
    bool ok = true;
    if (job->file != nullptr) {
        if (commit && !job->writeFailed) {
            std::string reason;
            ok = job->file->Commit(reason);
            if (!ok && error != nullptr) {
                *error = reason;
            }
        } else {
            ok = !commit;
            // A job given up after a failed write still learns why it failed.
            if (error != nullptr && (commit || job->writeFailed)) {
                const std::string reason = job->file->FailureMessage();
                *error = reason.empty() ? "a write to the printer failed" : reason;
            }
        }
        job->file->Discard();
    }
    Jobs().remove_if([&](const Job& j) { return &j == job; });
    detail::CountDown(Account::SpoolerJobs);
    return ok;
}

// The reference points into the job and dies with it in CloseJob; copy the bytes first if they are
// needed later. A file job has none here.
const std::vector<std::uint8_t>& JobBytes(HANDLE h) {
    static const std::vector<std::uint8_t> empty;
    Job* job = FindJob(h);
    return job != nullptr ? job->bytes : empty;
}

const std::vector<DWORD>& JobWriteSizes(HANDLE h) {
    static const std::vector<DWORD> empty;
    Job* job = FindJob(h);
    return job != nullptr ? job->writeSizes : empty;
}

bool JobHadWriteFailure(HANDLE h) {
    Job* job = FindJob(h);
    return job != nullptr && job->writeFailed;
}

DWORD JobId(HANDLE h) {
    Job* job = FindJob(h);
    return job != nullptr ? job->id : 0;
}

}  // namespace standin

BOOL WritePrinter(HANDLE hPrinter, const void* pBuf, DWORD cbBuf, DWORD* pcWritten) {
    if (pcWritten != nullptr) {
        *pcWritten = 0;
    }
    Job* job = FindJob(hPrinter);
    if (job == nullptr || (pBuf == nullptr && cbBuf != 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    job->writeSizes.push_back(cbBuf);
    const auto& config = job->config;
    if (config.failAfterBytes >= 0 && cbBuf != 0 &&
        job->taken + cbBuf > static_cast<unsigned long long>(config.failAfterBytes)) {
        job->limitReached = true;
    }
    // A job the user interrupts takes nothing more.
    if (standin::ShouldFail(standin::Fault::WritePrinter) || job->limitReached || standin::Interrupted()) {
        job->writeFailed = true;
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    DWORD take = cbBuf;
    if (config.shortAfterBytes >= 0) {
        auto limit = static_cast<unsigned long long>(config.shortAfterBytes);
        take = job->taken >= limit ? 0 : static_cast<DWORD>(std::min<unsigned long long>(cbBuf, limit - job->taken));
    }
    if (!Append(*job, static_cast<const std::uint8_t*>(pBuf), take)) {
        job->writeFailed = true;
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    job->taken += take;
    if (pcWritten != nullptr) {
        *pcWritten = take;
    }
    return TRUE;
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR /*pEnvironment*/, DWORD level, BYTE* pDriverInfo, DWORD cbBuf,
                       DWORD* pcbNeeded) {
    Job* job = FindJob(hPrinter);
    if (pcbNeeded != nullptr) {
        *pcbNeeded = 0;
    }
    if (job == nullptr || level != 3 || pcbNeeded == nullptr || !job->config.hasDriverInfo ||
        standin::ShouldFail(standin::Fault::GetPrinterDriver)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The list is NUL-separated and ends with an empty name.
    std::u16string list = job->config.dependentFiles;
    // One unit ends the last name and one is the empty name: "a", NUL, "b" is 3 units and takes 5,
    // or 10 bytes.
    std::size_t listUnits = list.size() + 2;
    std::size_t needed = sizeof(DRIVER_INFO_3W) + listUnits * sizeof(char16_t);
    *pcbNeeded = static_cast<DWORD>(needed);
    // The size is already reported, so a caller can ask with a null buffer, allocate and call
    // again.
    if (pDriverInfo == nullptr || cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(pDriverInfo, 0, needed);
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(pDriverInfo);
    BYTE* cursor = pDriverInfo + sizeof(DRIVER_INFO_3W);
    info->cVersion = 3;
    info->pDependentFiles = PlaceString(cursor, list, listUnits);
    return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD level, BYTE* pPrinter, DWORD cbBuf, DWORD* pcbNeeded) {
    Job* job = FindJob(hPrinter);
    if (pcbNeeded != nullptr) {
        *pcbNeeded = 0;
    }
    if (job == nullptr || level != 2 || pcbNeeded == nullptr || standin::ShouldFail(standin::Fault::GetPrinter)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string& port = job->config.portName;
    std::size_t needed = sizeof(PRINTER_INFO_2W) + WideBytes(port);
    *pcbNeeded = static_cast<DWORD>(needed);
    if (pPrinter == nullptr || cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Fields other than pPortName stay zero, so their pointers read as null.
    std::memset(pPrinter, 0, needed);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    BYTE* cursor = pPrinter + sizeof(PRINTER_INFO_2W);
    info->pPortName = PlaceString(cursor, port, port.size() + 1);
    return TRUE;
}
