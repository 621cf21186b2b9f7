#pragma once

// The small types of the voice call: its state, how turns are taken, and one utterance of
// the transcript.

#include <QString>

namespace vovedi {

enum class CallState {
    idle, // no call
    connecting, // requested, not yet active
    active, // in a call, neither listening nor speaking
    listening, // the recogniser is taking the user's turn
    speaking, // a reply is being prepared or spoken
    ending, // being wound down
};

// Every call placed runs in realTime; turnBased is the value before the first call and one a
// stored call-log entry may carry.
enum class CallMode { turnBased, realTime };

[[nodiscard]] QString callStateName(CallState state);

// One utterance of a call's transcript; it has no time.
struct CallMessage {
    QString content;
    bool isUser = false; // false: the companion

    bool operator==(const CallMessage &) const = default;
};

} // namespace vovedi
