#include "CodeHighlighter.h"

#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace tessaly {

namespace {

// A stable merge sort in place of the engine's own, which highlight.js relies
// on to rank the candidate languages. Missing elements (undefined) sort last
// and the default order compares as strings, as the standard says.
const char *const sortShim = R"JS(
(function () {
  function defaultCompare(a, b) {
    if (a === undefined) return b === undefined ? 0 : 1;
    if (b === undefined) return -1;
    var x = String(a), y = String(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  Object.defineProperty(Array.prototype, "sort", {
    writable: true, configurable: true,
    value: function (compare) {
      var before = typeof compare === "function" ? compare : defaultCompare;
      var n = this.length >>> 0;
      var a = new Array(n), t = new Array(n);
      for (var i = 0; i < n; i++) a[i] = this[i];
      for (var width = 1; width < n; width *= 2) {
        for (var lo = 0; lo < n; lo += 2 * width) {
          var mid = Math.min(lo + width, n), hi = Math.min(lo + 2 * width, n);
          var l = lo, r = mid, k = lo;
          while (l < mid && r < hi) t[k++] = before(a[r], a[l]) < 0 ? a[r++] : a[l++];
          while (l < mid) t[k++] = a[l++];
          while (r < hi) t[k++] = a[r++];
        }
        var swap = a; a = t; t = swap;
      }
      for (var j = 0; j < n; j++) this[j] = a[j];
      return this;
    }
  });
})();
// highlight.js warns through the console; nothing here reads it.
var console = { log: function () {}, info: function () {}, warn: function () {}, error: function () {}, debug: function () {} };
)JS";

// The library's text with what Qt 6.4's engine cannot run replaced: own
// "__proto__" members, and Unicode property classes (python identifiers, XML
// names) approximated by ASCII letters plus everything from U+00AA up.
QString adaptedLibrary(QString source)
{
    source.replace(QLatin1String("__proto__:null,"), QString());
    source.replace(QLatin1String(R"([\p{XID_Start}_]\p{XID_Continue}*)"),
                   QLatin1String(R"([A-Za-z_\u00AA-\uFFFF][0-9A-Za-z_\u00AA-\uFFFF]*)"));
    source.replace(QLatin1String(R"(\p{L})"), QLatin1String(R"(A-Za-z\u00AA-\uFFFF)"));
    source.replace(QLatin1String("unicodeRegex:!0,"), QString());
    // The engine's RegExp.prototype.source writes an escaped slash with one
    // backslash too many ("\\/?>" for /\/?>/), and highlight.js builds its
    // matchers from the sources of its patterns: an escaped slash that is
    // not itself behind an escaped backslash becomes \x2F, which means the
    // same in patterns, strings and templates and survives the round trip.
    static const QRegularExpression escapedSlash(QStringLiteral(R"((?<!\\)((?:\\\\)*)\\/)"));
    source.replace(escapedSlash, QStringLiteral(R"(\1\x2F)"));
    return source;
}

// The engine's compiler warns about every use of a minified variable before
// its declaration (hundreds of lines, all harmless): silenced while the
// library is compiled, every other category passes to the filter before.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void quietCompiler(QLoggingCategory *category)
{
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    } else if (previousFilter) {
        previousFilter(category);
    }
}

} // namespace

CodeHighlighter &CodeHighlighter::shared()
{
    static CodeHighlighter instance;
    return instance;
}

CodeHighlighter::CodeHighlighter() { load(); }

CodeHighlighter::CodeHighlighter(Deferred) {}

CodeHighlighter::~CodeHighlighter() = default;

bool CodeHighlighter::load()
{
    if (m_loadTried)
        return isAvailable();
    m_loadTried = true;
    if (!loadLibrary()) {
        m_hljs = QJSValue();
        const std::lock_guard lock(m_engineMutex);
        m_engine.reset();
        return false;
    }
    return true;
}

void CodeHighlighter::interrupt()
{
    const std::lock_guard lock(m_engineMutex);
    m_interrupted = true;
    if (m_engine)
        m_engine->setInterrupted(true);
}

bool CodeHighlighter::loadLibrary()
{
    QFile file(QStringLiteral(":/highlightjs/highlight.min.js"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString source = adaptedLibrary(QString::fromUtf8(file.readAll()));

    {
        const std::lock_guard lock(m_engineMutex);
        if (m_interrupted)
            return false;
        m_engine = std::make_unique<QJSEngine>();
    }
    if (m_engine->evaluate(QString::fromLatin1(sortShim)).isError())
        return false;
    previousFilter = QLoggingCategory::installFilter(quietCompiler);
    const QJSValue result = m_engine->evaluate(source, QStringLiteral("highlight.min.js"));
    QLoggingCategory::installFilter(previousFilter);
    if (result.isError())
        return false;
    m_hljs = m_engine->globalObject().property(QStringLiteral("hljs"));
    return m_hljs.isObject() && m_hljs.property(QStringLiteral("highlightAuto")).isCallable();
}

std::optional<CodeHighlighter::Guess> CodeHighlighter::highlightAuto(const QString &code)
{
    if (!isAvailable())
        return std::nullopt;
    ++m_autoDetectionCount;
    QJSValue function = m_hljs.property(QStringLiteral("highlightAuto"));
    const QJSValue answer = function.callWithInstance(m_hljs, {QJSValue(code)});
    if (answer.isError() || answer.isUndefined() || answer.isNull())
        return std::nullopt;
    Guess guess;
    guess.relevance = answer.property(QStringLiteral("relevance")).toInt();
    const QJSValue language = answer.property(QStringLiteral("language"));
    if (!language.isUndefined() && !language.isNull())
        guess.language = language.toString();
    return guess;
}

bool CodeHighlighter::setTheme(const QString &name)
{
    const CodeStyleSheet *sheet = CodeStyleSheet::named(name);
    if (!sheet)
        return false;
    if (sheet != m_sheet) {
        m_sheet = sheet;
        m_themeName = name;
        m_styles.clear();
    }
    return true;
}

const CodeStyle &CodeHighlighter::styleOf(const QList<QStringList> &scopes)
{
    QString key;
    for (const QStringList &classes : scopes) {
        key += classes.join(QLatin1Char('.'));
        key += QLatin1Char(' ');
    }
    auto found = m_styles.find(key);
    if (found == m_styles.end())
        found = m_styles.insert(key, m_sheet ? m_sheet->style(scopes) : CodeStyle());
    return *found;
}

namespace {

// The character an HTML entity of highlight.js's answer stands for; the
// library writes only these five.
QChar entityCharacter(QStringView entity)
{
    if (entity == u"&amp;")
        return QLatin1Char('&');
    if (entity == u"&lt;")
        return QLatin1Char('<');
    if (entity == u"&gt;")
        return QLatin1Char('>');
    if (entity == u"&quot;")
        return QLatin1Char('"');
    if (entity == u"&#x27;" || entity == u"&#39;")
        return QLatin1Char('\'');
    return QChar();
}

} // namespace

CodeHighlighter::Highlighted CodeHighlighter::runsOf(const QString &html, const QStringList &rootClasses)
{
    static const QLatin1String spanOpen("<span class=\"");
    static const QLatin1String spanClose("</span>");
    Highlighted highlighted;
    QList<QStringList> scopes{rootClasses};
    qsizetype shown = 0; // characters of code so far
    qsizetype runStart = 0;
    // A copy: the styles' table grows while the answer is read.
    CodeStyle runStyle = styleOf(scopes);
    const auto startRun = [&](const CodeStyle &style) {
        if (style == runStyle)
            return;
        if (shown > runStart)
            highlighted.runs.append(Run{runStart, shown - runStart, runStyle});
        runStart = shown;
        runStyle = style;
    };
    const QStringView text(html);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.sliced(i).startsWith(spanOpen)) {
            const qsizetype end = text.indexOf(QLatin1String("\">"), i + spanOpen.size());
            if (end < 0)
                break;
            scopes.append(text.sliced(i + spanOpen.size(), end - i - spanOpen.size())
                              .toString()
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts));
            startRun(styleOf(scopes));
            i = end + 2;
        } else if (text.sliced(i).startsWith(spanClose)) {
            if (scopes.size() > 1)
                scopes.removeLast();
            startRun(styleOf(scopes));
            i += spanClose.size();
        } else if (text.at(i) == QLatin1Char('&')) {
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
            const QChar character = semicolon > i ? entityCharacter(text.sliced(i, semicolon - i + 1)) : QChar();
            ++shown;
            i = character.isNull() ? i + 1 : semicolon + 1;
        } else {
            ++shown;
            ++i;
        }
    }
    if (shown > runStart)
        highlighted.runs.append(Run{runStart, shown - runStart, runStyle});
    return highlighted;
}

std::optional<CodeHighlighter::Highlighted> CodeHighlighter::highlight(const QString &code,
                                                                       const std::optional<QString> &language)
{
    if (!isAvailable())
        return std::nullopt;
    ++m_highlightCount;
    if (!language) {
        Highlighted plain;
        if (!code.isEmpty())
            plain.runs.append(Run{0, code.size(), styleOf({{QStringLiteral("hljs")}})});
        return plain;
    }
    const QJSValue known = m_hljs.property(QStringLiteral("getLanguage")).callWithInstance(m_hljs, {QJSValue(*language)});
    if (known.isError() || !known.isObject())
        return std::nullopt;
    QJSValue options = m_engine->newObject();
    options.setProperty(QStringLiteral("language"), *language);
    options.setProperty(QStringLiteral("ignoreIllegals"), true);
    const QJSValue answer =
        m_hljs.property(QStringLiteral("highlight")).callWithInstance(m_hljs, {QJSValue(code), options});
    if (answer.isError() || !answer.isObject())
        return std::nullopt;
    const QJSValue value = answer.property(QStringLiteral("value"));
    if (!value.isString())
        return std::nullopt;
    // The language's own name (an alias answers with it) joins the root's
    // classes, for rules such as ".diff .hljs-meta".
    const QString name = answer.property(QStringLiteral("language")).toString();
    Highlighted highlighted = runsOf(value.toString(), {QStringLiteral("hljs"), name});
    // An answer that does not spell the code out is not used.
    const qsizetype covered = highlighted.runs.isEmpty() ? 0 : highlighted.runs.last().start + highlighted.runs.last().length;
    if (covered != code.size())
        return std::nullopt;
    return highlighted;
}

} // namespace tessaly
