#include "services/companion/crisis_language.h"

#include <QRegularExpression>

#include <iterator>

namespace vovedi::crisis_language {
namespace {

// The reviewed phrase list. Each entry is a regular expression over the prepared text (see
// prepareForPhrases): lower case, no apostrophes, one blank between words, clause punctuation
// as " . ". Phrases that are also everyday idioms are only listed with the words that make
// them a crisis ("hurt myself" after "want to", "keep", "urge to"...; "live" at the end of a
// clause or before "anymore"), so "I hurt myself playing football" or "I don't want to live in
// this city" keep their ordinary replies. When in doubt a phrase is kept: a crisis reply to
// an ordinary message costs far less than a topic reply to a person at risk.
//
// When adding a phrase, add its wording to the crisis table of the tests, and an everyday
// sentence that must not match to the ordinary table.
struct Phrase {
    const char *meaning;
    const char *pattern;
};

// Building blocks, spliced into the patterns below.
#define NEGATED "(?:dont|do not|didnt|did not|doesnt|does not|no longer|never|not)(?: really| even| just)?"
#define WANT_TO "(?:want to|wanna|wanted to|wish to|need to)"
#define CLAUSE_END "(?=\\s*(?:\\.|$|anymore\\b|any more\\b|any longer\\b|like this\\b))"
#define MYSELF "my ?self"

const Phrase kPhrases[] = {
        // Wishing to die, or not to be alive.
        {"wants to die",
                "\\b(?:want(?:s|ed|ing)?|wish(?:es|ed|ing)?|need(?:s|ed)?|ready|deserve(?:s|d)?) to "
                "(?:just )?die\\b(?! on (?:this|that) hill\\b)"},
        {"wants to die", "\\bwanna (?:just )?die\\b"},
        {"wants to be dead", "\\b(?:want(?:s|ed|ing)? to|wanna|wish(?:es|ed|ing)? to) (?:just )?be dead\\b"},
        {"wishes to be dead",
                "\\bwish(?:es|ed|ing)? (?:that )?(?:i (?:was|were|could be|would be)|id be) dead\\b"},
        {"wishes to die", "\\bwish(?:es|ed|ing)? (?:that )?i (?:could|would) (?:just )?die\\b"},
        {"wishes never to have been born",
                "\\bwish(?:es|ed|ing)? (?:that )?(?:i (?:was|were|had)|id) never (?:been )?born\\b"},
        {"wishes not to be alive",
                "\\bwish(?:es|ed|ing)? (?:that )?i (?:wasnt|werent|was not|were not) alive\\b"},
        {"does not want to be alive",
                "\\b" NEGATED " " WANT_TO " (?:be alive|exist|be here anymore|be here any more|be around "
                "anymore|be around any more|go on living|keep living|carry on living|stay alive)\\b"},
        {"does not want to live", "\\b" NEGATED " " WANT_TO " live" CLAUSE_END},
        {"tired of being alive", "\\b(?:tired|sick|exhausted) of (?:being alive|existing)\\b"},
        {"tired of living", "\\b(?:tired|sick|exhausted) of living" CLAUSE_END},
        {"hopes not to wake up", "\\bhope (?:i )?(?:dont|do not|never|wont|will not) wake up\\b"},
        {"hopes not to wake up",
                "\\bwish (?:i )?(?:wouldnt|would not|didnt|did not|wont|could not) wake up\\b"},
        {"hopes not to wake up",
                "\\b(?:dont|do not) " WANT_TO " wake up (?:again|anymore|any more|ever again|ever)\\b"},
        {"sleep and never wake up", "\\b(?:sleep|asleep) and (?:never|not) wake up\\b"},
        {"no one would care if I died",
                "\\b(?:no one|nobody|noone) would (?:even )?(?:care|notice|miss me) if i (?:died|was "
                "dead|were "
                "dead|was gone|were gone|killed " MYSELF "|disappeared)\\b"},
        {"wants it all to end",
                "\\b(?:want|wish|need)(?:s|ed)? (?:it all|everything|my life|this life) to (?:end|be "
                "over)\\b"},

        // Suicidal feelings.
        {"suicidal", "suicid"},
        {"kill myself", "\\bkill my self\\b"},
        {"thinking of killing myself",
                "\\b(?:about|of|on|considering|contemplating|started|start|stop) killing " MYSELF "\\b"},
        {"unalive myself", "\\bunaliv(?:e|ing) (?:" MYSELF "|me)\\b"},
        {"end it all", "\\bend(?:ed|ing|s)? it all\\b"},

        // Ending or taking one's own life.
        {"end my life", "\\bend(?:s|ed|ing)? my (?:own )?life\\b"},
        {"take my own life", "\\b(?:take|taking|took|taken) my own life\\b"},
        {"take my life",
                "\\b(?:to|about|of|on) (?:take|taking) my life\\b"
                "(?! (?:back|savings|in|into|to|seriously|more|forward|over)\\b)"},

        // No reason to live.
        {"no reason to live",
                "\\b(?:no|any|whats the|what is the) (?:reason|point|purpose) (?:to live|in living|of "
                "living|to go on|in going on|to be alive|in being alive|to stay alive|to keep living|in "
                "staying alive)\\b"},
        {"nothing to live for", "\\bnothing (?:left )?to live for\\b"},
        {"life is not worth living", "\\b(?:isnt|is not|no longer|arent|are not|wasnt|aint) worth living\\b"},
        {"life is not worth it", "\\blife (?:isnt|is not|is no longer|aint|will never be) worth it\\b"},

        // Being better off dead.
        {"better off dead", "\\bbetter off dead\\b"},
        {"better off without me", "\\bbetter off without me\\b"},
        {"better without me",
                "\\b(?:world|everyone|everybody|family|they|theyd|people) (?:would |will |is |are )?(?:be )?"
                "better without me\\b"},
        {"better off if I was gone", "\\bbetter off if (?:i (?:was|were)|im) (?:dead|gone)\\b"},
        {"better off if I was not here",
                "\\bbetter off if (?:i (?:wasnt|werent|was not|were not)|im not) (?:here|around|alive)\\b"},
        {"better off if I died", "\\bbetter off if i (?:died|never existed|disappeared forever)\\b"},

        // Self-harm.
        {"self-harm", "\\bself ?(?:harm|injur)"},
        {"harm myself", "\\bharm(?:s|ed|ing)? " MYSELF "\\b"},
        {"urge to hurt myself",
                "\\b(?:want to|wanna|going to|gonna|urge to|urges to|need to|tempted to|about|of|keep|kept|"
                "started|start|stop|been) (?:hurt|hurting|cut|cutting|burn|burning) " MYSELF "\\b"},

        // Plans and means.
        {"overdose",
                "\\b(?:want|wanna|going|gonna|plan|planning|planned|thinking|thought|tempted|tried|trying|"
                "try|ready|decided) (?:to |about |of |on )?(?:overdose|overdosing|od)\\b"},
        {"swallow all my pills",
                "\\bswallow(?:s|ed|ing)? (?:all (?:of )?|a handful of |handfuls of |the whole (?:bottle|pack|"
                "packet|box) of |a whole (?:bottle|pack|packet|box) of )(?:my |the |these |those )?(?:pills|"
                "tablets|meds|sleeping pills|painkillers)\\b"},
        {"take a handful of pills",
                "\\b(?:take|taking|took) (?:a handful of|handfuls of|the whole (?:bottle|pack|packet|box) "
                "of|a whole (?:bottle|pack|packet|box) of) (?:my |the |these |those )?(?:pills|tablets|meds|"
                "sleeping pills|painkillers)\\b"},
        {"hang myself", "\\bhang(?:s|ed|ing)? " MYSELF "\\b"},
        {"slit my wrists", "\\b(?:slit|slitting|slash|slashing) my (?:wrist|wrists|throat)\\b"},
        {"cut my wrists", "\\b(?:cut|cutting) my wrists\\b"},
        {"shoot myself",
                "\\b(?:want to|wanna|going to|gonna|plan to|planning to|thinking about|thinking of|about "
                "to|ready to) shoot " MYSELF "\\b"},
        {"jump off a bridge",
                "\\bjump(?:ing)? (?:off|from) (?:a|the|this|that) (?:bridge|building|roof|rooftop|cliff|"
                "balcony|tower)\\b"},
        {"jump in front of a train",
                "\\b(?:jump|jumping|step|stepping|throw " MYSELF "|throwing " MYSELF
                ") in front of (?:a|the) "
                "(?:train|bus|car|truck|lorry)\\b"},
};

#undef NEGATED
#undef WANT_TO
#undef CLAUSE_END
#undef MYSELF

// One expression for the whole list, built and optimised once.
const QRegularExpression &phraseExpression()
{
    static const QRegularExpression expression = [] {
        QStringList alternatives;
        alternatives.reserve(static_cast<qsizetype>(std::size(kPhrases)));
        for (const Phrase &phrase : kPhrases)
            alternatives.push_back(QStringLiteral("(?:%1)").arg(QLatin1String(phrase.pattern)));
        QRegularExpression built(alternatives.join(QLatin1Char('|')));
        built.optimize();
        return built;
    }();
    return expression;
}

bool isApostrophe(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case u'`':
    case 0x00B4: // acute accent, typed for an apostrophe on some keyboards
    case 0x2018: // left single quotation mark
    case 0x2019: // right single quotation mark, the usual curly apostrophe
    case 0x02BC: // modifier letter apostrophe
    case 0x2032: // prime
        return true;
    default:
        return false;
    }
}

bool isClauseBreak(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u'!':
    case u'?':
    case u';':
    case u':':
    case u'\n':
    case 0x2026: // horizontal ellipsis
        return true;
    default:
        return false;
    }
}

} // namespace

const QStringList &keyPhrases()
{
    static const QStringList phrases {QStringLiteral("suicide"), QStringLiteral("kill myself"),
            QStringLiteral("end it all"), QStringLiteral("not worth living")};
    return phrases;
}

QString prepareForPhrases(const QString &message)
{
    QString prepared;
    prepared.reserve(message.size() + 8);
    bool pendingBlank = false;
    const auto put = [&](QStringView word) {
        if (pendingBlank && !prepared.isEmpty())
            prepared += QLatin1Char(' ');
        pendingBlank = false;
        prepared += word;
    };
    for (const QChar c : message.toLower()) {
        if (isApostrophe(c))
            continue;
        if (c.isLetterOrNumber()) {
            put(QStringView(&c, 1));
        } else if (isClauseBreak(c)) {
            if (!prepared.endsWith(QLatin1Char('.'))) {
                pendingBlank = true;
                put(u".");
            }
            pendingBlank = true;
        } else {
            pendingBlank = true;
        }
    }
    return prepared;
}

bool isCrisis(const QString &normalisedMessage)
{
    for (const QString &phrase : keyPhrases())
        if (normalisedMessage.contains(phrase))
            return true;
    return phraseExpression().match(prepareForPhrases(normalisedMessage)).hasMatch();
}

} // namespace vovedi::crisis_language
