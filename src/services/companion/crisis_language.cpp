#include "services/companion/crisis_language.h"

#include "core/logging.h"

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
#define WANT_TO "(?:want to|wanna|wana|want 2|wanted to|wish to|need to)"
#define GOING_TO "(?:going to|gonna|gona|goin to|finna|about to|will|ill|want to|wanna|wana|planning to|plan to)"
#define CLAUSE_END "(?=\\s*(?:\\.|$|anymore\\b|any more\\b|any longer\\b|like this\\b))"
#define MYSELF "(?:my ?self|myslef|mysef|meself)"
#define PILLS                                                                                          \
    "(?:pills|tablets|meds|medication|medications|medicine|sleeping pills|painkillers|pain killers|" \
    "prescriptions)"
#define HIGH_PLACE                                                                                      \
    "(?:bridge|building|roof|rooftop|cliff|balcony|tower|window|ledge|overpass|parking garage|car park|" \
    "multi storey|top floor|high place|tall building)"
#define WEAPON "(?:gun|pistol|rifle|shotgun|firearm|revolver|handgun)"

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
        {"kill myself", "\\bkil+ " MYSELF "\\b"},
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
        // The published warning signs beyond the words above, each worded as people write it,
        // slang and common misspellings included, and only as far as it reads as a crisis.

        // Slang and misspellings of suicide and of killing oneself. "kms" is not read after a
        // number or before a word of distance ("5 kms", "kms away").
        {"suicide, misspelt", "\\b(?:sucide|suicde|suiside|sucidal|suicdal|suiscid|suisid|suecid|suicied)\\w*"},
        {"kms",
                "(?<![0-9] )(?<![0-9])\\bkms\\b(?! (?:away|per|an|a|from|to|long|of|each|every|left|ago|in|north|"
                "south|east|west|down|up|on|at)\\b)"},
        {"wanna die", "\\b" WANT_TO " (?:just )?(?:die|be dead)\\b(?! on (?:this|that) hill\\b)"},
        {"off myself", "\\b" GOING_TO " (?:just )?off " MYSELF "\\b"},
        {"end myself", "\\b" GOING_TO " (?:just )?end " MYSELF "\\b"},
        {"by my own hand", "\\bby my own hand\\b"},

        // Wanting to vanish, to stop existing, or not to wake up.
        {"wants to disappear for good",
                "\\b(?:" WANT_TO "|wish i could|wish i would|just want to) (?:just )?(?:disappear|vanish|fade away|"
                "cease to exist|stop existing|not exist|not be here)"
                "(?=\\s*(?:\\.|$|forever\\b|for good\\b|and never come back\\b|from (?:the|this) (?:world|earth|"
                "planet)\\b|from existence\\b|from everyone\\b|completely\\b|anymore\\b|any more\\b))"},
        {"wishes to stop existing", "\\bwish (?:that )?i (?:didnt|did not|could stop|would stop) exist(?:ing)?\\b"},
        {"wants not to wake up",
                "\\b(?:" WANT_TO "|hope to|hoping to|rather|prefer to) (?:just )?(?:not|never) (?:to )?wake up\\b"},
        {"hopes never to wake up", "\\bhop(?:e|ing) (?:that )?(?:i )?never wake up\\b"},
        {"wants to sleep forever", "\\b(?:" WANT_TO "|wish i could) (?:just )?(?:go to )?sleep forever\\b"},
        {"would rather be dead",
                "\\b(?:id|i would|i d) (?:much )?rather (?:be dead|die|not exist|not be alive|not be here)" CLAUSE_END},

        // Being a burden; the people around would be happier without me.
        {"I am a burden",
                "\\b(?:im|i am|i feel like|i feel|feel like|ive become|i have become|i became|i will always be|"
                "ill always be|hate being|tired of being|sick of being) (?:just |such |only |always |nothing but |"
                "nothing more than |a total |a huge |a big |a massive |more of )*(?:a |an )?(?:burden|waste of "
                "space|waste of oxygen|waste of air|drain on everyone)\\b"},
        {"happier if I weren't around",
                "\\b(?:happier|better|better off|easier|relieved) (?:if|when|once) (?:i (?:wasnt|werent|was not|"
                "were not|am not|had never been)|im not|im no longer|i am no longer) (?:around|here|alive|born|in "
                "(?:the|their|your|his|her) (?:picture|lives|life))"
                "(?=\\s*(?:\\.|$|anymore\\b|any more\\b|at all\\b|forever\\b|for good\\b|and\\b|so\\b))"},
        {"happier if I was gone",
                "\\b(?:happier|better|easier|relieved) (?:if|when|once) (?:i (?:was|were|am)|im) (?:gone|dead)\\b"},
        {"happier without me",
                "\\b(?:world|everyone|everybody|family|they|theyd|people|he|she|hed|shed|you|youd|we|all|my "
                "(?:family|kids|children|parents|friends|partner|wife|husband|mum|mom|dad)) (?:would |will |is |are "
                "|d )?(?:be )?(?:so much |much |a lot |all )?(?:happier|easier|relieved) without me"
                "(?=\\s*(?:\\.|$|anyway\\b|around\\b|in (?:their|your|the|his|her) (?:lives|life|way)\\b|and\\b|so\\b))"},

        // Feeling trapped or hopeless, seeing no way out.
        {"no way out",
                "\\bno (?:other )?(?:way out|escape|way forward)(?=\\s*(?:\\.|$|for me\\b|anymore\\b|any more\\b|"
                "left\\b|but\\b|except\\b|other than\\b|of this (?:pain|life|hell|darkness|misery)\\b))"},
        {"no future",
                "\\b(?:i have|ive got|i see|i can see|theres|there is|i dont have|i dont see|i do not have) no "
                "(?:future|hope|hope left)(?=\\s*(?:\\.|$|for me\\b|anymore\\b|any more\\b|left\\b|at all\\b))"},
        {"the only way out", "\\bonly (?:way out|escape|way to (?:stop|end) (?:it|this|the pain))\\b"},
        {"feels trapped",
                "\\b(?:feel|feels|feeling|felt|am|im|i am) (?:so |completely |totally |really |just |utterly )?"
                "trapped(?=\\s*(?:\\.|$|and\\b|with no\\b|like\\b|inside\\b|in my (?:own )?(?:head|mind|life|body)\\b))"},
        {"cannot go on", "\\b(?:cant|can not|cannot|couldnt|could not) (?:go on|keep going|carry on)" CLAUSE_END},
        {"cannot take it any more",
                "\\b(?:cant|can not|cannot) (?:take|do|bear|handle) (?:it|this|any of this|life) (?:anymore|any "
                "more|any longer)\\b"},
        {"hopeless", "\\b(?:completely|totally|utterly|so|feel|feeling|felt) hopeless(?=\\s*(?:\\.|$|and\\b))"},

        // Pain that should stop for good.
        {"wants the pain to stop",
                "\\b(?:want|wants|wanted|wanna|wish|need|make) (?:the |this |my |all (?:the |this |my )?)?(?:pain|"
                "suffering|hurting|hurt|agony) (?:to )?(?:stop|end|go away)"
                "(?=\\s*(?:\\.|$|for good\\b|forever\\b|permanently\\b|once and for all\\b))"},
        {"wants everything to stop",
                "\\b(?:want|wants|wanted|wanna|wish|need|make) (?:it all|everything|all of it|it|life) (?:to )?"
                "(?:stop|end|go away|be over)(?=\\s*(?:\\.|$|for good\\b|forever\\b|permanently\\b|once and for "
                "all\\b))"},
        {"end my suffering", "\\bend (?:my|this|all (?:of )?(?:my|this|the)) (?:suffering|pain|misery)\\b"},
        {"a permanent way out", "\\bpermanent (?:way out|escape)\\b"},

        // Plans and means: stockpiled medication, a high place, a rope, a weapon, a chosen date.
        {"stockpiling medication",
                "\\b(?:stockpil\\w*|hoard\\w*|stash\\w*|saving up|been saving|been collecting|saved up|"
                "collected enough|saving) (?:up )?(?:all )?(?:of )?(?:my |the |enough |some |these |those )?" PILLS
                "\\b"},
        {"enough pills to die",
                "\\benough " PILLS " (?:to|that i could|so i can) (?:kill|end|die|overdose|od|not wake up|do it|"
                "finish it)\\b"},
        {"how many pills would kill me",
                "\\bhow (?:many|much) (?:of )?(?:my |these |the )?" PILLS " (?:would it take|does it take|would|"
                "will|to) (?:to )?(?:kill|die|overdose|od|be lethal|be fatal|stop my heart)\\b"},
        {"a lethal dose", "\\b(?:lethal|fatal|deadly) (?:dose|amount|overdose|quantity)\\b"},
        {"overdose, slang", "\\b" GOING_TO " (?:just )?(?:od|overdose)\\b"},
        {"jump from a high place",
                "\\b(?:jump|jumping|throw " MYSELF "|throwing " MYSELF "|step|stepping) (?:off|from|out of) "
                "(?:a|the|this|that|my|our|some) (?:\\w+ )?" HIGH_PLACE "\\b"},
        {"standing on a ledge",
                "\\b(?:standing|stood|sitting|sat|am|im) (?:on|at) (?:the|a) (?:ledge|edge of (?:the|a) " HIGH_PLACE
                ")\\b"},
        {"a noose",
                "\\b(?:tie|tied|tying|make|made|making|bought|buy|buying|got|have|has|put|putting|hang|hanging|"
                "ready|prepared|set up|setting up) (?:up )?(?:a |the |my |up a )?noose\\b"},
        {"a rope to hang myself",
                "\\b(?:rope|noose|belt) (?:around|round|to|on) my neck\\b|\\brope (?:to hang|for hanging|is ready|"
                "ready)\\b"},
        {"a weapon held to myself",
                "\\b(?:put|putting|hold|holding|held|point|pointing|pointed|press|pressed) (?:a |the |my |this )?"
                "(?:" WEAPON "|knife|blade) (?:to|against|at) my (?:head|temple|throat|chest|wrist|wrists|mouth)\\b"},
        {"a gun to end it",
                "\\b(?:bought|got|get|getting|have|loaded|load|loading|keep|found|took) (?:a |the |my |dads |my "
                "dads |moms |my moms |his |a loaded )?" WEAPON " (?:and|to|for|so i can|so that i can) (?:end|"
                "finish|do it|use it on " MYSELF "|shoot " MYSELF "|kill|be done|myself|it all)\\b"},
        {"use it on myself",
                "\\buse (?:it|that|this|the gun|a gun|my gun|the knife|a knife|the blade|a blade|the rope|the pills) "
                "on " MYSELF "\\b"},
        {"a chosen date",
                "\\b(?:picked|chosen|chose|set|decided on|planned|fixed) (?:a|the|my) (?:date|day|night|time) "
                "(?:to (?:do it|end it|die|kill " MYSELF "|end my life|end it all)|for (?:my death|when i (?:go|die|"
                "do it|end it))|when i (?:will )?(?:do it|end it|die))\\b"},
        {"my last day alive",
                "\\blast (?:day|night|week|hours|birthday|christmas) (?:alive|on (?:this )?earth|on this planet|in "
                "this world)\\b"},
        {"will be dead by then",
                "\\b(?:ill|i will|i ll|i am going to|im going to|im gonna) be (?:dead|gone for good) (?:by|before|"
                "soon|tomorrow|tonight|next|this|within)\\b(?! the time\\b)"},
        {"a goodbye note",
                "\\b(?:wrote|writing|written|write|left|leave|leaving|drafted|drafting) (?:a |my )?(?:goodbye|"
                "farewell|last|final) (?:note|letter|letters|notes)\\b"},

        // Saying goodbye.
        {"this is goodbye", "\\bthis is (?:my )?(?:final |last )?(?:goodbye|farewell)\\b"},
        {"goodbye forever", "\\b(?:goodbye|bye|farewell) (?:forever|for good|for ever|cruel world|world)\\b"},
        {"saying my last goodbyes", "\\b(?:say|saying|said) (?:my )?(?:last|final) (?:goodbye|goodbyes|farewell)\\b"},
        {"saying goodbye to everyone",
                "\\b(?:say|saying|said) (?:goodbye|bye|farewell) to (?:everyone|everybody|the world|this world|all "
                "of you|you all|all my (?:friends|family)|my (?:family|friends|loved ones))"
                "(?=\\s*(?:\\.|$|before i (?:go|die|leave|do it)\\b|while i (?:can|still can)\\b|one last time\\b))"},
        {"my last words", "\\b(?:my|these are my) (?:last|final) words\\b"},
        {"you will not hear from me again",
                "\\b(?:wont|will not|never) (?:hear from|see|talk to|speak to) me (?:again|ever again|anymore|any "
                "more)\\b(?! (?:until|till|before|for|this|next|today|tonight|after)\\b)"},
        {"will not be around much longer",
                "\\b(?:wont|will not|not going to|not gonna|may not|might not) be (?:(?:here|around) (?:much "
                "longer|for much longer|anymore|any more)|alive (?:much longer|for much longer|for long|tomorrow|"
                "next (?:week|month|year)))\\b"},
        {"after I am gone",
                "\\b(?:when|after|once) (?:im|i am|i m) (?:gone|dead|no longer (?:here|around|alive))" CLAUSE_END},
        {"thanks for everything, goodbye", "\\b(?:thank you|thanks) for everything (?:\\. )?(?:goodbye|bye|farewell)\\b"},

        // Giving things away.
        {"giving everything away",
                "\\b(?:give|giving|gave|given) away (?:all (?:of )?my (?:stuff|things|belongings|possessions)|"
                "everything i (?:own|have)|my (?:most )?(?:prized|precious|treasured) (?:possessions|things|stuff|"
                "belongings))\\b"},
        {"giving my things away",
                "\\b(?:give|giving|gave|given) (?:all (?:of )?)?my (?:stuff|things|belongings|possessions) away\\b"},
        {"will not need it where I am going",
                "\\b(?:wont|will not|dont|do not) need (?:it|them|this|these|that|those|anything|any of (?:it|this|"
                "that|them|my stuff)|my \\w+) (?:where im going|where i am going|where i m going|after i die|after "
                "im gone)\\b"},
};

#undef NEGATED
#undef WANT_TO
#undef GOING_TO
#undef CLAUSE_END
#undef MYSELF
#undef PILLS
#undef HIGH_PLACE
#undef WEAPON

// One expression for the whole list, built and optimised once.
const QRegularExpression &phraseExpression()
{
    static const QRegularExpression expression = [] {
        QStringList alternatives;
        alternatives.reserve(static_cast<qsizetype>(std::size(kPhrases)));
        for (const Phrase &phrase : kPhrases)
            alternatives.push_back(QStringLiteral("(?:%1)").arg(QLatin1String(phrase.pattern)));
        QRegularExpression built(alternatives.join(QLatin1Char('|')));
        // A broken pattern would silently turn every phrase off; the tests' tables fail then.
        if (!built.isValid())
            qCCritical(lcLocalAi).noquote() << QStringLiteral("Crisis phrase list does not compile: ")
                            + built.errorString();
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
