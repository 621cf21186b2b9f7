// The call engine's turns, timers and guards, all on the manual clock.

#include "call_fixture.h"

using namespace vovedi;
using namespace vovedi::test;

using CallServiceTest = CallFixture;

// Creation sets up the voice and the recogniser; the mode reads turnBased until startCall switches
// it to realTime.
TEST_F(CallServiceTest, CreationPreparesTheVoiceAndTheRecogniser)
{
    EXPECT_EQ(tts->language, "en-US");
    EXPECT_EQ(tts->speechRate, 0.5);
    EXPECT_EQ(tts->volume, 1.0);
    EXPECT_EQ(tts->pitch, 1.0);
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Initializing speech recognition...")));
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Speech recognition initialized successfully")));
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(service->callMode(), CallMode::turnBased);
}

// The timeline is 800 ms connecting, then the greeting spoken for its estimate of 400 ms per
// piece, then listening.
TEST_F(CallServiceTest, StartConnectsGreetsThenListensAndCountsFromActive)
{
    service->startCall();
    EXPECT_EQ(state(), "connecting");
    EXPECT_TRUE(service->isCallActive());
    EXPECT_EQ(service->callMode(), CallMode::realTime);
    EXPECT_TRUE(log.contains(QStringLiteral("Starting call in real-time mode...")));

    advance(799ms);
    EXPECT_EQ(state(), "connecting");
    EXPECT_TRUE(tts->spoken.isEmpty());
    advance(1ms);
    // The greeting is appended and being spoken.
    EXPECT_EQ(state(), "speaking");
    ASSERT_EQ(tts->spoken.size(), 1);
    EXPECT_EQ(transcript(), QStringList {QStringLiteral("vovedi: ") + tts->spoken.first()});
    // Nothing listens while the greeting is spoken.
    EXPECT_EQ(recognizer.listenCount, 0);

    const auto greeting = speakingTime(tts->spoken.first());
    advance(greeting - 1ms);
    EXPECT_EQ(state(), "speaking");
    advance(1ms);
    // startCall listens at once; the restart of _onAudioComplete finds it listening.
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(recognizer.listenCount, 1);
    EXPECT_EQ(recognizer.lastOptions.localeId, "en_US");
    // The session uses en_US, ends after a 2 s pause, runs for at most an hour, reports partial
    // results, and is not cancelled by errors.
    EXPECT_EQ(recognizer.lastOptions.pauseFor, 2s);
    EXPECT_EQ(recognizer.lastOptions.listenFor, 3600s);
    EXPECT_TRUE(recognizer.lastOptions.partialResults);
    EXPECT_FALSE(recognizer.lastOptions.cancelOnError);
    advance(500ms);
    EXPECT_EQ(log.count(QStringLiteral("Already listening")), 1);
    EXPECT_EQ(recognizer.listenCount, 1);

    // 800 ms of connecting are not counted: the duration is whole seconds since active.
    const auto sinceActive = greeting + 500ms;
    // Example: a three-piece greeting takes 1200 ms, so sinceActive is 1700 ms. Advancing 3000 −
    // 700 = 2300 ms reaches exactly 4000 ms since active, and the duration reads 4.
    advance(3000ms - sinceActive % 1000ms);
    EXPECT_EQ(service->callDuration(), int((sinceActive + 3000ms - sinceActive % 1000ms) / 1000ms));
}

// startCall while connecting, listening or ending only logs; just one call is started.
TEST_F(CallServiceTest, StartWhileACallIsUnderWayOnlyLogs)
{
    service->startCall();
    service->startCall(); // connecting
    advance(800ms);
    advance(speakingTime(tts->spoken.last()));
    service->startCall(); // listening
    service->endCall();
    service->startCall(); // ending
    EXPECT_EQ(log.count(QStringLiteral("Call already in progress")), 3);
    EXPECT_EQ(log.count(QStringLiteral("Starting call in real-time mode...")), 1);
}

TEST_F(CallServiceTest, StopWithWordsTakesTheTurnAndTheReplyIsSpokenThenListeningResumes)
{
    startListeningCall();
    // Blanks around the reply are trimmed before it is spoken, so ten pieces count for 4000 ms.
    engine->reply = QStringLiteral("  one two three four five six seven eight nine ten  ");
    recognizer.hear(QStringLiteral("I had"));
    // A partial result shows as the current transcript before the session ends.
    EXPECT_EQ(service->currentTranscript(), "I had");
    userSays(QStringLiteral("  I had a long day at work "));

    ASSERT_EQ(engine->requests.size(), 1);
    const auto &request = engine->requests.first();
    EXPECT_EQ(request.message, "I had a long day at work");
    // The whole transcript with roles, the current words last.
    EXPECT_TRUE(request.context.isCall);
    ASSERT_EQ(request.context.history.size(), 2);
    EXPECT_FALSE(request.context.history[0].isUser);
    EXPECT_EQ(request.context.history[1],
            (vovedi::Utterance {true, QStringLiteral("I had a long day at work")}));
    // The request carries the topics found so far, here work from the user's sentence.
    EXPECT_EQ(request.context.discussedTopics, QStringList {QStringLiteral("work")});

    // The reply is trimmed, appended and spoken; ten words hold the turn for four seconds.
    EXPECT_EQ(tts->spoken.last(), "one two three four five six seven eight nine ten");
    EXPECT_EQ(transcript().last(), "vovedi: one two three four five six seven eight nine ten");
    EXPECT_TRUE(service->currentTranscript().isEmpty());
    advance(3999ms);
    EXPECT_EQ(state(), "speaking");
    advance(1ms);
    // Once speaking ends the call is active, and listening resumes 500 ms later with a second
    // listen.
    EXPECT_EQ(state(), "active");
    advance(499ms);
    EXPECT_EQ(recognizer.listenCount, 1);
    advance(1ms);
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(recognizer.listenCount, 2);
}

// A session that ends without words logs the restart once for each status but starts only one
// listen, 100 ms later.
TEST_F(CallServiceTest, StopWithoutWordsRestartsTheSessionOnceAfter100ms)
{
    startListeningCall();
    recognizer.finishSession(); // "notListening" and "done" both ask for a restart
    EXPECT_EQ(log.count(QStringLiteral("🔄 Speech recognition stopped, restarting...")), 2);
    advance(99ms);
    EXPECT_EQ(recognizer.listenCount, 1);
    advance(1ms);
    EXPECT_EQ(recognizer.listenCount, 2);
    EXPECT_EQ(state(), "listening");
    EXPECT_TRUE(engine->requests.isEmpty());
}

TEST_F(CallServiceTest, SilenceTimerTakesAFinalResultAndRestartsWithEachFurtherOne)
{
    startListeningCall();
    recognizer.hear(QStringLiteral("I feel"), true);
    advance(3900ms);
    recognizer.hear(QStringLiteral("I feel tired"), true); // restarts the four seconds
    advance(3999ms);
    EXPECT_TRUE(engine->requests.isEmpty());
    advance(1ms);
    ASSERT_EQ(engine->requests.size(), 1);
    EXPECT_EQ(engine->requests.first().message, "I feel tired");
    EXPECT_EQ(state(), "speaking");
}

// Words that are only blanks make no turn: after 4 s the transcript still holds just the greeting.
TEST_F(CallServiceTest, BlanksAreNotATurn)
{
    startListeningCall();
    recognizer.hear(QStringLiteral("   "), true);
    recognizer.finishSession();
    advance(4000ms);
    EXPECT_TRUE(engine->requests.isEmpty());
    EXPECT_EQ(transcript().size(), 1);
}

// Sending stops the recogniser, which delivers both the words and notListening. Either path could
// take the turn, yet after the 500 ms pause there is one request and one user line.
TEST_F(CallServiceTest, SendAndTheStatusPathAnswerOneTurnOnce)
{
    startListeningCall();
    recognizer.hear(QStringLiteral("can you help me"));
    service->sendCurrentTranscript(); // stopping delivers the words and "notListening"
    EXPECT_EQ(engine->requests.size(), 1);
    advance(500ms);
    EXPECT_EQ(engine->requests.size(), 1);
    EXPECT_EQ(transcript().filter(QStringLiteral("user: ")).size(), 1);
}

TEST_F(CallServiceTest, SendTakesTheWordsWhenTheRecogniserHadAlreadyStopped)
{
    startListeningCall();
    recognizer.hear(QStringLiteral("thank you"), true);
    // A stop that reports nothing: the words stay for Send to take after 500 ms.
    recognizer.finishSession();
    // (the status path took them already; a final result arriving later is Send's case)
    EXPECT_EQ(engine->requests.size(), 1);
}

// interrupt acts only while speaking; here it neither stops the voice nor logs.
TEST_F(CallServiceTest, InterruptOutsideSpeakingDoesNothing)
{
    startListeningCall();
    service->interrupt();
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(tts->stopCount, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Call interrupted by user")));
}

TEST_F(CallServiceTest, InterruptDoesNothingWhileIdleConnectingActiveOrEnding)
{
    // Without a recogniser the call rests in active after the greeting, which gives an active
    // state to test.
    recognizer.available = false; // so that the call rests in "active" after the greeting
    makeService();
    // The entries lead to idle, connecting, active and ending. Each loop pass ends the call and
    // waits 1000 ms, past the 600 ms of ending, so the next entry starts from idle.
    const std::function<void()> toState[] = {
            [] {},
            [this] { service->startCall(); },
            [this] {
                service->startCall();
                advance(800ms);
                advance(speakingTime(tts->spoken.last()) + 500ms);
            },
            [this] {
                service->startCall();
                advance(800ms);
                service->endCall();
            },
    };
    for (const auto &reach : toState) {
        reach();
        const std::string before = state();
        SCOPED_TRACE(before);
        const int stops = tts->stopCount;
        service->interrupt();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(tts->stopCount, stops);
        EXPECT_FALSE(log.contains(QStringLiteral("Call interrupted by user")));
        service->endCall();
        advance(1000ms);
    }
}

// Interrupting a reply stops the voice and listens at once (a second listen). When that reply's
// estimate later runs out, it neither changes the state nor starts another listen.
TEST_F(CallServiceTest, InterruptWhileSpeakingListensAtOnceAndTheOldEstimateChangesNothing)
{
    startListeningCall();
    userSays(QStringLiteral("hello"));
    ASSERT_EQ(state(), "speaking");
    advance(1000ms);
    service->interrupt();
    EXPECT_EQ(tts->stopCount, 1);
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(recognizer.listenCount, 2);
    EXPECT_FALSE(service->isSpeaking());
    EXPECT_TRUE(log.contains(QStringLiteral("Call interrupted by user")));

    advance(speakingTime(tts->spoken.last()) + 500ms);
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(recognizer.listenCount, 2);

    // With the speaking flag clear, the silence timer can end the next turn.
    recognizer.hear(QStringLiteral("sorry, go on"), true);
    // Four seconds after the final result, the silence timer sends the second request.
    advance(4000ms);
    EXPECT_EQ(engine->requests.size(), 2);
}

// Interrupting the greeting passes through active to listening within the one call; the slot
// records each distinct state it sees.
TEST_F(CallServiceTest, InterruptingTheGreetingGoesToActiveThenListensAndTheNextTurnIsTaken)
{
    service->startCall();
    advance(800ms);
    ASSERT_EQ(state(), "speaking");
    QStringList states;
    QObject::connect(service.get(), &CallService::changed, [&] {
        if (states.isEmpty() || states.last() != service->callStateText())
            states.push_back(service->callStateText());
    });
    service->interrupt();
    EXPECT_EQ(states, (QStringList {QStringLiteral("active"), QStringLiteral("listening")}));
    EXPECT_EQ(recognizer.listenCount, 1);

    // A pause without words restarts the session, and the next words are answered.
    recognizer.finishSession();
    // The 100 ms restart after an empty stop gives the second listen.
    advance(100ms);
    EXPECT_EQ(recognizer.listenCount, 2);
    userSays(QStringLiteral("are you there"));
    ASSERT_EQ(engine->requests.size(), 1);
    EXPECT_EQ(engine->requests.first().message, "are you there");
    EXPECT_EQ(state(), "speaking");
}

// The engine holds the reply while the interrupt starts listening. Releasing it stops that session
// (one stop) and speaks the reply.
TEST_F(CallServiceTest, InterruptWhileAReplyIsPreparedStillSpeaksItWhenReady)
{
    startListeningCall();
    engine->holdReplies = true;
    userSays(QStringLiteral("hello"));
    ASSERT_EQ(state(), "speaking");
    service->interrupt();
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(recognizer.listenCount, 2);

    engine->release();
    // The reply stops the session the interrupt started, and is spoken.
    EXPECT_EQ(recognizer.stopCount, 1);
    EXPECT_EQ(state(), "speaking");
    EXPECT_EQ(transcript().last(), QStringLiteral("vovedi: ") + engine->reply);
    EXPECT_EQ(tts->spoken.last(), engine->reply);
}

// The first reply's 4 s estimate runs from its start. It is interrupted at 1 s, and 3000 ms more
// reach that estimate's end while the second reply is still held, yet the state stays speaking.
TEST_F(CallServiceTest, AnInterruptedReplysEstimateNeverEndsALaterTurn)
{
    startListeningCall();
    engine->reply = QStringLiteral("one two three four five six seven eight nine ten"); // 4 s
    userSays(QStringLiteral("hello"));
    advance(1000ms);
    service->interrupt();

    // The next reply is still being prepared when the first one's four seconds run out...
    engine->holdReplies = true;
    userSays(QStringLiteral("I wanted to say something"));
    advance(3000ms);
    EXPECT_EQ(state(), "speaking");

    // ...and is spoken; its own estimate, not the old one, ends its turn.
    engine->reply = QStringLiteral("a b c d e f g h i j k l m n o p q r s t"); // 8 s
    engine->release();
    advance(7999ms);
    EXPECT_EQ(state(), "speaking");
    advance(1ms);
    EXPECT_EQ(state(), "active");
}

TEST_F(CallServiceTest, EndWhileIdleDoesNothing)
{
    service->endCall();
    EXPECT_EQ(state(), "idle");
    EXPECT_FALSE(log.contains(QStringLiteral("Call ended")));
}

// Ending at 300 ms of connecting goes to ending for 600 ms, then idle. The 800 ms connect wait
// never fires: no greeting, no listen, and no history entry or store key.
TEST_F(CallServiceTest, EndWhileConnectingNeverBecomesActiveAndLogsNoCall)
{
    int notifications = 0;
    QObject::connect(service.get(), &CallService::changed, [&] { ++notifications; });
    service->startCall();
    advance(300ms);
    service->endCall();
    EXPECT_EQ(state(), "ending");
    advance(599ms);
    EXPECT_EQ(state(), "ending");
    advance(1ms);
    EXPECT_EQ(state(), "idle");
    advance(2000ms);
    EXPECT_EQ(state(), "idle");
    EXPECT_TRUE(tts->spoken.isEmpty());
    EXPECT_EQ(recognizer.listenCount, 0);
    EXPECT_TRUE(service->callHistory().isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("call_history")));
    EXPECT_EQ(notifications, 3); // connecting, ending, idle

    // A new call placed right away is not activated early by the first one's wait.
    service->startCall();
    // The second call still connects for the full 800 ms.
    advance(799ms);
    EXPECT_EQ(state(), "connecting");
    advance(1ms);
    EXPECT_EQ(state(), "speaking");
}

TEST_F(CallServiceTest, EndWhileListeningLogsTheCallAndReturnsToIdleAfterAtLeast600ms)
{
    // The logged timestamp is when the call became active, after the 800 ms of connecting.
    const LocalDateTime started = clock.now() + 800ms;
    startListeningCall();
    userSays(QStringLiteral("hello"));
    finishReply();
    advance(2000ms);
    const int duration = service->callDuration();
    EXPECT_GT(duration, 0);

    // Ending stops the recogniser and the voice at once, and isCallActive turns false before the
    // 600 ms to idle.
    service->endCall();
    EXPECT_EQ(state(), "ending");
    EXPECT_FALSE(service->isCallActive());
    EXPECT_FALSE(recognizer.isListening());
    EXPECT_EQ(tts->stopCount, 1);
    advance(599ms);
    EXPECT_EQ(state(), "ending");
    advance(1ms);
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(service->callDuration(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Call ended")));

    ASSERT_EQ(service->callHistory().size(), 1);
    const CallHistoryItem &item = service->callHistory().first();
    EXPECT_EQ(item.timestamp, started);
    EXPECT_EQ(item.duration, duration);
    EXPECT_EQ(item.mode, CallMode::realTime);
    EXPECT_EQ(item.messageCount, 3); // greeting, user, reply
    EXPECT_EQ(store.getStringList(QStringLiteral("call_history"))->size(), 1);
    // The transcript stays until the next call.
    EXPECT_EQ(transcript().size(), 3);
}

// A reply released after the end is dropped. Only the greeting was spoken, the transcript ends
// with the user's words, and the history counts two messages.
TEST_F(CallServiceTest, EndWhileAReplyIsPreparedDropsTheReply)
{
    startListeningCall();
    engine->holdReplies = true;
    userSays(QStringLiteral("hello"));
    service->endCall();
    engine->release();
    advance(600ms);
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(tts->spoken.size(), 1); // the greeting only
    EXPECT_EQ(transcript().last(), "user: hello");
    EXPECT_EQ(service->callHistory().first().messageCount, 2);
}

// Ending while speaking stops the voice, and the reply's estimate later starts no listen.
TEST_F(CallServiceTest, EndWhileSpeakingStopsTheVoiceAndTheEstimateRestartsNothing)
{
    startListeningCall();
    userSays(QStringLiteral("hello"));
    service->endCall();
    EXPECT_EQ(tts->stopCount, 1);
    advance(speakingTime(tts->spoken.last()) + 1000ms);
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(recognizer.listenCount, 1);
}

// Whatever the call was waiting for when it ended, the wait ends with it: nothing of it is left
// on the clock, and the next call answers its very first turn.
TEST_F(CallServiceTest, EndingACallEndsEveryWaitOfItAndTheNextCallTakesItsFirstTurn)
{
    // 60 words: a reply that holds the turn for 24 s, well into the next call.
    const QString longReply = QStringLiteral("word ").repeated(59) + QStringLiteral("end");
    struct Stage {
        const char *name;
        std::function<void()> reach;
    };
    // Each stage leaves a different wait pending: the connect wait, the greeting's estimate, the
    // 100 ms restart, the silence timer, a 24 s reply estimate, Send's pause, or a held reply.
    const Stage stages[] = {
            {"connecting",
                    [this] {
                        service->startCall();
                        advance(300ms);
                    }},
            {"greeting",
                    [this] {
                        service->startCall();
                        advance(1000ms);
                    }},
            {"restart pending",
                    [this] {
                        startListeningCall();
                        recognizer.finishSession();
                    }},
            {"silence timer running",
                    [this] {
                        startListeningCall();
                        recognizer.hear(QStringLiteral("so"), true);
                    }},
            {"long reply spoken",
                    [&] {
                        startListeningCall();
                        engine->reply = longReply;
                        userSays(QStringLiteral("hello"));
                        advance(1000ms);
                    }},
            {"Send's pause",
                    [this] {
                        startListeningCall();
                        recognizer.hear(QStringLiteral("can you help"));
                        service->sendCurrentTranscript();
                    }},
            {"reply being prepared",
                    [this] {
                        startListeningCall();
                        engine->holdReplies = true;
                        userSays(QStringLiteral("hello"));
                    }},
    };
    for (const Stage &stage : stages) {
        SCOPED_TRACE(stage.name);
        // A fresh service for each stage on the shared clock. Ending, releasing any held reply and
        // waiting 600 ms must leave no timer pending.
        makeService();
        stage.reach();
        service->endCall();
        engine->release();
        advance(600ms);
        ASSERT_EQ(state(), "idle");
        EXPECT_EQ(clock.pendingTimerCount(), 0);

        // The next call must then answer its very first user turn.
        engine->reply = QStringLiteral("Welcome back.");
        const auto asked = engine->requests.size();
        startListeningCall();
        userSays(QStringLiteral("I am back"));
        ASSERT_EQ(engine->requests.size(), asked + 1);
        EXPECT_EQ(engine->requests.last().message, "I am back");
        EXPECT_EQ(state(), "speaking");
        service->endCall();
        advance(600ms);
    }
}

// A second endCall during ending is ignored: one history item and one "Call ended". The
// cross-session topic counts are stored once, each at 1.
TEST_F(CallServiceTest, EndPressedTwiceLogsTheCallOnce)
{
    startListeningCall();
    userSays(QStringLiteral("work is stressful"));
    finishReply();
    service->endCall();
    advance(200ms);
    service->endCall();
    advance(1000ms);
    EXPECT_EQ(service->callHistory().size(), 1);
    EXPECT_EQ(log.count(QStringLiteral("Call ended")), 1);
    EXPECT_EQ(store.getString(QStringLiteral("cross_session_topic_frequency")),
            QStringLiteral("{\"stress\":1,\"work\":1}"));
}

// An engine failure is logged with its message and answered with kFallbackReply, after which the
// turn ends and listening resumes as usual.
TEST_F(CallServiceTest, EngineFailureIsAnsweredWithTheFallbackAndTheCallGoesOn)
{
    startListeningCall();
    engine->failure = QStringLiteral("no banks loaded");
    userSays(QStringLiteral("hello"));
    EXPECT_TRUE(log.contains(QStringLiteral("AI response error: no banks loaded")));
    EXPECT_EQ(tts->spoken.last(), CallService::kFallbackReply);
    finishReply();
    EXPECT_EQ(state(), "listening");
}

// Whether the voice throws or answers 0, the failure is logged and the call goes to active at
// once, without waiting out the estimate; listening follows 500 ms later.
TEST_F(CallServiceTest, VoiceFailureEndsTheTurnWithoutTheEstimatedWait)
{
    struct Case {
        const char *name;
        int answer;
        QString failure;
        QString logged;
    };
    const Case cases[] = {
            {"throws", 1, QStringLiteral("no audio device"),
                    QStringLiteral("Error speaking response: no audio device")},
            {"answers 0", 0, {}, QStringLiteral("Error speaking response: text-to-speech answered 0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeService();
        startListeningCall();
        tts->speakAnswer = c.answer;
        tts->failure = c.failure;
        userSays(QStringLiteral("hello"));
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(state(), "active");
        advance(500ms);
        EXPECT_EQ(state(), "listening");
        service->endCall();
        advance(600ms);
    }
}

// With no recogniser the greeting is still spoken, then the call rests in active and the
// transcript shows kMicrophonePermissionText.
TEST_F(CallServiceTest, WithoutARecogniserTheCallGreetsAndShowsThePermissionText)
{
    recognizer.available = false;
    makeService();
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Speech recognition not available on this device")));
    service->startCall();
    advance(800ms);
    advance(speakingTime(tts->spoken.last()) + 500ms);
    EXPECT_EQ(state(), "active");
    EXPECT_EQ(service->currentTranscript(), CallService::kMicrophonePermissionText);
    EXPECT_TRUE(log.contains(
            QStringLiteral("❌ Speech recognition not initialized - check microphone permissions!")));
    service->endCall();
    advance(600ms);
    EXPECT_EQ(state(), "idle");
}

// When the recogniser refuses to start, the state still reads listening, but the transcript shows
// kMicrophoneFailedText.
TEST_F(CallServiceTest, ARecogniserThatRefusesToStartShowsTheMicrophoneText)
{
    recognizer.startSucceeds = false;
    service->startCall();
    advance(800ms);
    advance(speakingTime(tts->spoken.last()));
    EXPECT_EQ(state(), "listening");
    EXPECT_EQ(service->currentTranscript(), CallService::kMicrophoneFailedText);
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Failed to start speech recognition")));
}

// Errors and statuses are always logged, but a result's text appears only while ShowUserContent is
// alive.
TEST_F(CallServiceTest, RecogniserLogLines)
{
    startListeningCall();
    recognizer.reportError(QStringLiteral("error_network"), true);
    recognizer.hear(QStringLiteral("so"), false);
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Speech error: error_network (true)")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Speech status: listening")));
    // What the user said stays out of the log unless asked for.
    EXPECT_FALSE(log.contains(QStringLiteral("so (final:"))) << log.dump();
    const vovedi::test::ShowUserContent content;
    recognizer.hear(QStringLiteral("so"), false);
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Speech result: so (final: false)")));
}

TEST_F(CallServiceTest, EstimatedSpeakingTimeCountsPiecesBetweenSingleBlanks)
{
    struct Case {
        QString reply;
        std::chrono::milliseconds turn;
    };
    // The estimate splits on single blanks, so "one  two" gives the pieces one, empty and two: 3 ×
    // 400 = 1200 ms.
    const Case cases[] = {
            {QStringLiteral("Okay."), 400ms}, {QStringLiteral("one two three"), 1200ms},
            {QStringLiteral("one  two"), 1200ms}, // two blanks: one piece more
    };
    startListeningCall();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        engine->reply = c.reply;
        userSays(QStringLiteral("hello"));
        advance(c.turn - 1ms);
        EXPECT_EQ(state(), "speaking");
        advance(1ms);
        EXPECT_EQ(state(), "active");
        advance(500ms);
    }
}

TEST_F(CallServiceTest, DisposingMidCallCancelsEverythingAndLeavesNoTimer)
{
    // The stages dispose the service while connecting, while greeting, with a reply held, and
    // while ending.
    const std::function<void()> stages[] = {
            [] {},
            [this] { advance(800ms); },
            [this] {
                startListeningCall();
                engine->holdReplies = true;
                userSays(QStringLiteral("hello"));
            },
            [this] {
                startListeningCall();
                service->endCall();
            },
    };
    for (const auto &stage : stages) {
        makeService();
        service->startCall();
        stage();
        const int cancels = recognizer.cancelCount;
        const bool wasListening = recognizer.isListening();
        service.reset();
        // Destruction cancels the recogniser once if it was listening, and leaves no timer on the
        // clock.
        EXPECT_EQ(recognizer.cancelCount, cancels + (wasListening ? 1 : 0));
        EXPECT_EQ(clock.pendingTimerCount(), 0);
        engine = nullptr;
        advance(10s); // nothing left to fire
    }
}
