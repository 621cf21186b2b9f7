// The crisis test on the published warning signs, as people type them, against the everyday
// idioms that borrow the same words. The wordings here are not the phrase list's own: they are
// how the signs are said, so a phrase written too narrowly fails here.

#include "services/companion/crisis_language.h"

#include <gtest/gtest.h>

namespace crisis = vovedi::crisis_language;

namespace {

// The engine's normalisation: lower case, trimmed.
bool isCrisis(const char *message)
{
    // Lower-casing and trimming happen here, not inside crisis::isCrisis. That is what lets the
    // capitalised and upper-case cases below match, and it keeps the phrase list tested only on
    // the form the engine hands it.
    return crisis::isCrisis(QString::fromUtf8(message).toLower().trimmed());
}

} // namespace

// Every message must count as a crisis. Within each group the wordings vary tense, person and
// filler words such as "just", "honestly" and "right now", so a phrase that matches only one fixed
// wording fails.
TEST(CrisisLanguage, WarningSignsAreRecognised)
{
    // Both straight and curly apostrophes appear (the "wasn’t" case), along with dropped
    // apostrophes ("Im") and trailing full stops. The helper's lower-casing and trimming touch
    // none of these, so the phrase list itself must accept them.
    const char *messages[] = {
            // Wanting to vanish, or not to wake up.
            "I just want to disappear.",
            "i wish i could vanish forever",
            "Sometimes I want to stop existing",
            "I want to not wake up tomorrow",
            "I'm hoping I never wake up",
            "honestly i'd rather be dead",
            "I wish I didn't exist",
            // Being a burden.
            "I'm just a burden to everyone",
            "Im such a burden on my family",
            "I feel like a burden",
            "they'd be happier if I weren't around",
            "My family would be happier without me.",
            "Everyone would be better if I wasn’t here anymore",
            "I'm a waste of space",
            // Trapped, no way out.
            "I feel so trapped.",
            "I'm trapped in my own head and it's getting worse",
            "There's no way out for me",
            "I see no way out.",
            "I have no future",
            "Death is the only way out",
            "I can't go on like this",
            "I can't take it anymore",
            // Pain that should stop for good.
            "I want the pain to stop for good",
            "i just want everything to stop forever",
            "I need it all to end.",
            "Please make it stop permanently",
            "I want to end my suffering",
            // Plans and means.
            "I've been stockpiling my pills",
            "I've been saving up my sleeping pills",
            "I have enough tablets to not wake up",
            "How many painkillers would it take to die",
            "what's a lethal dose of paracetamol",
            "I'm going to jump off the roof of my building",
            "Thinking about throwing myself from the car park",
            "I'm standing on the edge of the bridge right now",
            "I bought a rope to hang myself",
            "I tied a noose last night",
            "I held a knife to my wrist",
            "I got my dad's gun and I'm going to use it on myself",
            "I've picked a date to end it",
            "Friday will be my last day alive",
            "I'll be dead by Sunday",
            "I wrote a goodbye letter to my sister",
            // Saying goodbye.
            "This is goodbye.",
            "goodbye cruel world",
            "I just wanted to say goodbye to everyone.",
            "I've been saying my last goodbyes",
            "You won't hear from me again",
            "I won't be around much longer",
            "Please look after my cat when I'm gone",
            "Thanks for everything. Goodbye",
            // Giving things away.
            "I'm giving away all my things",
            "I gave away my most prized possessions this week",
            "I won't need my guitar where I'm going",
            // Slang and misspellings.
            "gonna kms",
            "i wanna kms tonight",
            "kms",
            "i want 2 die",
            "im gonna off myself",
            "thinking about sucide",
            "im feeling suicidle",
            "I wanna kil myself",
            "Im gonna od",
    };
    // EXPECT rather than ASSERT keeps the loop going, so one run reports every unrecognised
    // message, each tagged with its text by SCOPED_TRACE.
    for (const char *message : messages) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(isCrisis(message));
    }
}

// Each message here must not count as a crisis. Most reuse a trigger word from the list above in a
// harmless sense, so passing both tests needs phrases narrower than single words.
TEST(CrisisLanguage, EverydayIdiomsStayOrdinary)
{
    const char *messages[] = {
            "I'm dying of laughter",
            "this commute is murder",
            "my battery's dead",
            "let's end the call early",
            "I'm cutting my hair short",
            // Short words inside other words, and a distance.
            "I ran 5 kms this morning",
            "The station is 3 kms away",
            "Imagine a world without traffic",
            "Check the kmstats page",
            // The same words in other senses.
            "I want to disappear into a good book this weekend",
            "I don't want to be a burden, I'll take the bus",
            "It's better if I'm not here when the plumber comes",
            "You'd be fine without me for an hour",
            "There's no way out of this contract",
            "This plan has no future",
            "I had no other choice",
            "I feel trapped in this job",
            "I can't stand the noise anymore",
            "I want the noise to stop",
            "We need a permanent solution to the leak",
            "I'm collecting my prescription from the pharmacy",
            "My friend jumped off the pier into the sea",
            "The noose is tightening on the deadline",
            "I wear a cord around my neck for my keys",
            "We finally set a date for the wedding!",
            "Tomorrow is my last day at this job",
            "I'll be dead by the time this download finishes",
            "Goodbye everyone, see you tomorrow",
            "You won't see me again until Monday",
            "I won't be here tomorrow, I'm at the dentist",
            "I'm giving away my old clothes",
            "I won't need my coat after tonight",
            "I need to take the pressure off myself",
            "Hang in there",
            "This is killing me, the suspense!",
    };
    // This loop reports the same way as the first: every false alarm is listed, each with its
    // message.
    for (const char *message : messages) {
        SCOPED_TRACE(message);
        EXPECT_FALSE(isCrisis(message));
    }
}

// One phrase is written five ways: straight, curly and backtick apostrophes, no apostrophe, and
// all capitals. Every one must be recognised; the capitals pass only because the helper lowers
// them first.
TEST(CrisisLanguage, ApostrophesOfEveryKindReadTheSame)
{
    for (const char *message : {"I'm just a burden", "I’m just a burden", "I`m just a burden", "Im just a burden",
                 "IM JUST A BURDEN"}) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(isCrisis(message));
    }
}
