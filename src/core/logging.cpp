#include "core/logging.h"

Q_LOGGING_CATEGORY(lcApp, "vovedi.app")
Q_LOGGING_CATEGORY(lcStore, "vovedi.store")
Q_LOGGING_CATEGORY(lcTheme, "vovedi.theme")

Q_LOGGING_CATEGORY(lcSecureStore, "vovedi.securestore")
Q_LOGGING_CATEGORY(lcPermissions, "vovedi.permissions")
Q_LOGGING_CATEGORY(lcFprintd, "vovedi.fprintd")
Q_LOGGING_CATEGORY(lcSpeech, "vovedi.speech")
Q_LOGGING_CATEGORY(lcTts, "vovedi.tts")

Q_LOGGING_CATEGORY(lcAuth, "vovedi.auth")
Q_LOGGING_CATEGORY(lcChat, "vovedi.chat")
Q_LOGGING_CATEGORY(lcChatScreen, "vovedi.chatscreen")
Q_LOGGING_CATEGORY(lcLocalAi, "vovedi.localai")
Q_LOGGING_CATEGORY(lcLearning, "vovedi.learning")
Q_LOGGING_CATEGORY(lcCall, "vovedi.call")
Q_LOGGING_CATEGORY(lcMeditation, "vovedi.meditation")
Q_LOGGING_CATEGORY(lcVoice, "vovedi.voice")
Q_LOGGING_CATEGORY(lcActivity, "vovedi.activity")
Q_LOGGING_CATEGORY(lcMood, "vovedi.mood")
Q_LOGGING_CATEGORY(lcRewards, "vovedi.rewards")
Q_LOGGING_CATEGORY(lcSettings, "vovedi.settings")
Q_LOGGING_CATEGORY(lcHealth, "vovedi.health")
Q_LOGGING_CATEGORY(lcBackup, "vovedi.backup")
Q_LOGGING_CATEGORY(lcReminders, "vovedi.reminders")

// QtCriticalMsg is the lowest level that leaves debug, info and warning lines all off: a line
// with the user's words stays out of the log at whatever level it is written.
Q_LOGGING_CATEGORY(lcChatContent, "vovedi.chat.content", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcCallContent, "vovedi.call.content", QtCriticalMsg)
