/*
 * Maps CallService's state onto the call screen's properties and forwards its button actions to
 * the service. Every getter reads the service afresh and falls back to the idle look when there is
 * no service. The screen's only data is the service pointer and the transcript model, which
 * setCallService keeps bound to the same service.
 */
#include "screens/call/call_screen_state.h"

#include "services/companion/crisis_language.h"

namespace vovedi {

CallScreenState::CallScreenState(QObject *parent) : ScreenState(parent), m_transcript(this)
{
}

void CallScreenState::setCallService(CallService *service)
{
    // When bindService returns false, the transcript model is left alone and no signal is sent.
    if (!bindService(m_service, service))
        return;
    m_transcript.setService(service);
    Q_EMIT callServiceChanged();
}

CallState CallScreenState::state() const
{
    // Without a service, the screen shows the start view.
    return m_service ? m_service->callState() : CallState::idle;
}

bool CallScreenState::showsStartView() const
{
    return state() == CallState::idle;
}

QString CallScreenState::callState() const
{
    return callStateName(state());
}

QString CallScreenState::statusText() const
{
    switch (state()) {
    case CallState::connecting:
        return QStringLiteral("Connecting...");
    case CallState::active:
    // active and listening show the same text; only statusTone tells them apart. Idle returns
    // empty text.
    case CallState::listening:
        return QStringLiteral("Listening...");
    case CallState::speaking:
        return QStringLiteral("Vovedi is speaking...");
    case CallState::ending:
        return QStringLiteral("Ending call...");
    case CallState::idle:
        break;
    }
    return {};
}

QString CallScreenState::statusTone() const
{
    switch (state()) {
    case CallState::connecting:
        return QStringLiteral("attention");
    // Blue while the microphone is about to open, green once it really listens.
    case CallState::active:
        return QStringLiteral("info");
    case CallState::listening:
        return QStringLiteral("success");
    case CallState::speaking:
        return QStringLiteral("primary");
    case CallState::ending:
    case CallState::idle:
        break;
    }
    return QStringLiteral("neutral");
}

bool CallScreenState::avatarAnimated() const
{
    return state() == CallState::speaking;
}

QString CallScreenState::durationText() const
{
    return formatDuration(m_service ? m_service->callDuration() : 0);
}

QString CallScreenState::liveText() const
{
    return m_service ? m_service->currentTranscript() : QString();
}

bool CallScreenState::canSend() const
{
    // Sending needs the microphone open and something heard, so a speaking or connecting call
    // cannot send.
    return state() == CallState::listening && !liveText().isEmpty();
}

bool CallScreenState::canInterrupt() const
{
    return state() == CallState::speaking;
}

bool CallScreenState::showsClearHistory() const
{
    return m_service && !m_service->callHistory().isEmpty() && state() == CallState::idle;
}

QVariantList CallScreenState::recentCalls() const
{
    QVariantList calls;
    if (!m_service)
        return calls;
    // mid(0, 5) copes with shorter histories: two calls give two maps, and none gives an empty
    // list. The order is the one the service keeps.
    for (const CallHistoryItem &item : m_service->callHistory().mid(0, kRecentCallsShown)) {
        calls.push_back(QVariantMap {
                {QStringLiteral("title"), m_service->formattedDate(item)},
                {QStringLiteral("subtitle"),
                        QString(item.formattedDuration() + QStringLiteral(" • ")
                                + QString::number(item.messageCount) + QStringLiteral(" messages"))},
        });
    }
    return calls;
}

QString CallScreenState::formatDuration(int seconds)
{
    // Negative durations show as 00:00; 125 seconds gives 02:05.
    const int safe = std::max(seconds, 0);
    return QStringLiteral("%1:%2")
            .arg(safe / 60, 2, 10, QLatin1Char('0'))
            .arg(safe % 60, 2, 10, QLatin1Char('0'));
}

void CallScreenState::startCall()
{
    if (m_service)
        m_service->startCall();
}

void CallScreenState::sendCurrentTranscript()
{
    if (m_service)
        m_service->sendCurrentTranscript();
}

void CallScreenState::interrupt()
{
    if (m_service)
        m_service->interrupt();
}

void CallScreenState::endCall()
{
    if (m_service)
        m_service->endCall();
}

void CallScreenState::clearCallHistory()
{
    if (!m_service)
        return;
    m_service->clearCallHistory();
    // This message is shown whatever the service did, since clearCallHistory returns nothing.
    showMessage(QStringLiteral("Call history cleared"));
}

} // namespace vovedi

namespace vovedi {

bool CallScreenState::lastReplyWasCrisis() const
{
    if (!m_service)
        return false;
    // Every turn of a call is answered by the offline engine, so a crisis turn got its reply.
    const QList<CallMessage> &said = m_service->conversationHistory();
    // This needs at least one utterance from the user followed by the companion's reply.
    if (said.size() < 2)
        return false;
    const CallMessage &reply = said.at(said.size() - 1);
    const CallMessage &heard = said.at(said.size() - 2);
    // The user's words are lowercased and trimmed before the check. Once the user speaks again,
    // the newest entry is theirs and this turns false.
    return !reply.isUser && heard.isUser && crisis_language::isCrisis(heard.content.toLower().trimmed());
}

} // namespace vovedi
