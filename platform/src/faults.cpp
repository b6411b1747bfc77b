// The fault plan and the accounting.
#include <array>
#include <sstream>

#include "internal.h"
#include "platform/standin.h"

namespace standin {
namespace {

struct FaultState {
    unsigned calls = 0;       // since arming
    unsigned totalCalls = 0;  // since the last clear
    unsigned ordinal = 0;     // 0: not armed
    bool andAfter = false;
};

constexpr int kFaultKinds = static_cast<int>(Fault::Count);
constexpr int kAccountKinds = static_cast<int>(Account::Count);

std::array<FaultState, kFaultKinds> gFaults{};
std::array<long, kAccountKinds> gLive{};

const char* const kAccountNames[kAccountKinds] = {
    "global blocks", "engine blocks",     "surfaces",   "palettes",
    "glyph sets",    "module references", "open files", "spooler jobs",
};

}  // namespace

void ArmFault(Fault kind, unsigned ordinal, bool andAfter) {
    FaultState& state = gFaults[static_cast<int>(kind)];
    // Only the count since arming restarts; totalCalls runs on, so CallCount still covers calls
    // made before the arming.
    state.calls = 0;
    state.ordinal = ordinal;
    state.andAfter = andAfter;
}

void ClearFaults() { gFaults.fill(FaultState{}); }

bool ShouldFail(Fault kind) {
    FaultState& state = gFaults[static_cast<int>(kind)];
    ++state.totalCalls;
    if (state.ordinal == 0) {
        return false;
    }
    ++state.calls;
    // With ordinal 3, calls 1 and 2 pass and call 3 fails; call 4 and later fail only with
    // andAfter.
    if (state.calls == state.ordinal) {
        return true;
    }
    return state.andAfter && state.calls > state.ordinal;
}

unsigned CallCount(Fault kind) { return gFaults[static_cast<int>(kind)].totalCalls; }

long LiveCount(Account kind) { return gLive[static_cast<int>(kind)]; }

bool AccountSnapshot::operator==(const AccountSnapshot& other) const {
    for (int i = 0; i < kAccountKinds; ++i) {
        if (counts[i] != other.counts[i]) {
            return false;
        }
    }
    return true;
}

AccountSnapshot TakeSnapshot() {
    AccountSnapshot snapshot{};
    for (int i = 0; i < kAccountKinds; ++i) {
        snapshot.counts[i] = gLive[i];
    }
    return snapshot;
}

std::string DescribeDifference(const AccountSnapshot& before, const AccountSnapshot& after) {
    std::ostringstream out;
    for (int i = 0; i < kAccountKinds; ++i) {
        if (before.counts[i] != after.counts[i]) {
            out << kAccountNames[i] << ": " << before.counts[i] << " -> " << after.counts[i] << "; ";
        }
    }
    return out.str();
}

namespace detail {

void CountUp(Account kind) { ++gLive[static_cast<int>(kind)]; }

void CountDown(Account kind) { --gLive[static_cast<int>(kind)]; }

}  // namespace detail
}  // namespace standin
