#pragma once

// Recognises a message written by someone who may be thinking of ending their life or of
// harming themselves, so that the companion answers with its crisis replies and the helpline
// numbers instead of a topic reply.
//
// Two layers, tested in this order:
//  1. the four original key phrases, as plain substrings of the lower-case message;
//  2. the reviewed phrase list in crisis_language.cpp: how people in distress actually write
//     (wishes to die, suicidal feelings, self-harm, ending one's life, no reason to live,
//     being better off dead, and the published warning signs: wanting to vanish or not to wake
//     up, being a burden, feeling trapped, pain that should stop for good, plans and means,
//     saying goodbye, giving things away, with their slang and misspellings), matched on whole
//     words, with straight, curly or missing apostrophes, and worded so that everyday idioms
//     ("I could kill for a coffee", "my phone died", "my battery's dead") do not count.

#include <QString>
#include <QStringList>

namespace vovedi::crisis_language {

// The original key phrases: "suicide", "kill myself", "end it all", "not worth living".
const QStringList &keyPhrases();

// True when `normalisedMessage` (lower case, trimmed) reads as a crisis.
[[nodiscard]] bool isCrisis(const QString &normalisedMessage);

// The text the reviewed phrases are matched against: lower case, apostrophes of every kind
// dropped ("don’t" -> "dont"), clause punctuation kept as " . ", every other run of
// non-letters one blank. Exposed for tests.
[[nodiscard]] QString prepareForPhrases(const QString &message);

} // namespace vovedi::crisis_language
