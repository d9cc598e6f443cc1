/*
 * Holds JSON values, reads them from loosely written text and writes them back compactly.
 * Containers are shared between copies and copied just before a change, so passing values around
 * is cheap. The reader makes a single pass over the text, with objects and arrays calling back
 * into the value reader one level deeper; on text it cannot read it stops and keeps what it has so
 * far. Numbers stay as text and members stay in order all the way from reading to writing. The two
 * escape functions turn strings into ASCII text under different rules.
 */
#include "platform/json/Json.h"

#include <QRegularExpression>

// --- JsonValue

JsonValue JsonValue::null()
{
    JsonValue v;
    v.mKind = Kind::Null;
    return v;
}

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.mKind = Kind::Boolean;
    v.mBool = value;
    return v;
}

JsonValue JsonValue::number(const QString &digits)
{
    JsonValue v;
    v.mKind = Kind::Number;
    // The digits are kept as given and not checked here, so a long code loses nothing. It also
    // means that equality sees 1 and 1.0 as different.
    v.mText = digits;
    return v;
}

JsonValue JsonValue::string(const QString &text)
{
    JsonValue v;
    v.mKind = Kind::String;
    v.mText = text;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.mKind = Kind::Object;
    // Objects and arrays get their container at once, because the other methods look at the kind
    // and then use mData without testing it for null.
    v.mData = std::make_shared<Container>();
    return v;
}

JsonValue JsonValue::array()
{
    JsonValue v;
    v.mKind = Kind::Array;
    v.mData = std::make_shared<Container>();
    return v;
}

QString JsonValue::text() const
{
    switch (mKind) {
    case Kind::String:
    case Kind::Number:
        return mText;
    case Kind::Boolean:
        // These capitalised words are for callers wanting text; written JSON uses lower-case true
        // and false, which writeTo puts out itself.
        return mBool ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}

void JsonValue::detach()
{
    // Must run before every change to the container, or the change would show in the other values
    // that share it. A sole holder copies nothing. Only this level is duplicated: nested
    // containers stay shared until they are changed themselves.
    if (mData && mData.use_count() > 1)
        mData = std::make_shared<Container>(*mData);
}

JsonValue JsonValue::value(const QString &key) const
{
    if (mKind != Kind::Object)
        return {};
    // The index maps a key to its position in members, so a lookup needs no scan. A missing key
    // and a value that is not an object both give a default value.
    const auto i = mData->index.constFind(key);
    return i == mData->index.cend() ? JsonValue() : mData->members.at(*i).second;
}

bool JsonValue::contains(const QString &key) const
{
    return mKind == Kind::Object && mData->index.contains(key);
}

bool JsonValue::insert(const QString &key, const JsonValue &value)
{
    // The first value of a key stays; set is the one that replaces. Refusing before detach avoids
    // copying a shared container for nothing.
    if (mKind != Kind::Object || contains(key))
        return false;
    detach();
    // The size before the append is the new member's position: with two members present the third
    // is recorded at 2. The two lines must keep this order for the index to match the list.
    mData->index.insert(key, mData->members.size());
    mData->members.append({key, value});
    return true;
}

void JsonValue::set(const QString &key, const JsonValue &value)
{
    if (mKind != Kind::Object)
        return;
    detach();
    // Looked up after detach, which may have replaced the container; an iterator taken earlier
    // would belong to the old one.
    const auto i = mData->index.constFind(key);
    if (i != mData->index.cend()) {
        // Replacing in place keeps the member's position, so the order of the written text does
        // not change.
        mData->members[*i].second = value;
        return;
    }
    mData->index.insert(key, mData->members.size());
    mData->members.append({key, value});
}

QList<JsonValue::Member> JsonValue::members() const
{
    return mKind == Kind::Object ? mData->members : QList<Member>();
}

int JsonValue::size() const
{
    // Counts direct members or elements. A string or number gives 0, not the length of its text.
    if (mKind == Kind::Object)
        return int(mData->members.size());
    if (mKind == Kind::Array)
        return int(mData->elements.size());
    return 0;
}

JsonValue JsonValue::at(int index) const
{
    // An index out of range gives a default value, so callers may probe past the end.
    if (mKind != Kind::Array || index < 0 || index >= mData->elements.size())
        return {};
    return mData->elements.at(index);
}

void JsonValue::append(const JsonValue &value)
{
    if (mKind != Kind::Array)
        return;
    detach();
    mData->elements.append(value);
}

bool JsonValue::operator==(const JsonValue &other) const
{
    if (mKind != other.mKind)
        return false;
    switch (mKind) {
    case Kind::Empty:
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return mBool == other.mBool;
    case Kind::Number:
    case Kind::String:
        return mText == other.mText;
    case Kind::Object:
        // Members are compared as a list, so order counts: {"a":1,"b":2} and {"b":2,"a":1} are not
        // equal. Nested values come back through this operator.
        return mData->members == other.mData->members;
    case Kind::Array:
        return mData->elements == other.mData->elements;
    }
    return false;
}

// --- reader

// Hand-written rather than QJsonDocument: that one sorts an object's members,
// turns numbers into doubles (long codes lose digits) and refuses the single
// quotes, bare keys and comments the answers may carry.

namespace {

// Keeps a reference to the text and one position that all the methods move forward. The text must
// outlive the reader, as it does in parse, where both are used within one expression.
class Reader
{
public:
    explicit Reader(const QString &text) : s(text), n(text.size()) {}

    JsonValue top()
    {
        // Only an object or an array is accepted at the top; a bare string or number gives a
        // default value. Whatever follows the closing mark is not looked at.
        skipBlank();
        if (pos >= n)
            return {};
        if (s.at(pos) == QLatin1Char('{'))
            return readObject(1);
        if (s.at(pos) == QLatin1Char('['))
            return readArray(1);
        return {};
    }

private:
    static bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    }

    void skipBlank()
    {
        while (pos < n) {
            const QChar c = s.at(pos);
            // Parentheses count as blanks, so an answer wrapped as ({"a":1}) reads like the plain
            // object.
            if (isBlank(c) || c == QLatin1Char('(') || c == QLatin1Char(')')) {
                ++pos;
            } else if (c == QLatin1Char('/') && pos + 1 < n && s.at(pos + 1) == QLatin1Char('/')) {
                while (pos < n && s.at(pos) != QLatin1Char('\n'))
                    ++pos;
            } else if (c == QLatin1Char('/') && pos + 1 < n && s.at(pos + 1) == QLatin1Char('*')) {
                const qsizetype end = s.indexOf(QLatin1String("*/"), pos + 2);
                pos = end < 0 ? n : end + 2;
            } else {
                return;
            }
        }
    }

    // A value; false (with the position where it failed) when none can be read.
    bool readValue(int depth, JsonValue *out)
    {
        skipBlank();
        // Each nested level arrives with a depth one higher, so this test bounds the recursion
        // whatever the input holds. In [[1]] the outer array is at depth 1, the inner at 2 and the
        // number at 3.
        if (pos >= n || depth > Json::maxDepth)
            return false;
        const QChar c = s.at(pos);
        if (c == QLatin1Char('{')) {
            *out = readObject(depth);
            // True even if the object broke off early, since readObject gives back the members it
            // could read.
            return true;
        }
        if (c == QLatin1Char('[')) {
            *out = readArray(depth);
            return true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            *out = JsonValue::string(readString());
            return true;
        }
        if (c == QLatin1Char('t'))
            return readWord(QStringLiteral("true"), JsonValue::boolean(true), out);
        if (c == QLatin1Char('f'))
            return readWord(QStringLiteral("false"), JsonValue::boolean(false), out);
        if (c == QLatin1Char('n'))
            return readWord(QStringLiteral("null"), JsonValue::null(), out);
        return readNumber(out);
    }

    bool readWord(const QString &word, const JsonValue &value, JsonValue *out)
    {
        // Case matters, and near the end of the text the shorter slice simply fails to match. The
        // position moves only on a match.
        if (QStringView(s).mid(pos, word.size()) != word)
            return false;
        pos += word.size();
        *out = value;
        return true;
    }

    bool readNumber(JsonValue *out)
    {
        static const QString chars = QStringLiteral("+-0123456789.eE");
        const qsizetype start = pos;
        // Takes the longest run of number characters first and judges it as a whole afterwards. So
        // 1-2 is taken together and refused, not read as 1 with something left over.
        while (pos < n && chars.contains(s.at(pos)))
            ++pos;
        if (pos == start)
            return false;
        // Looser than strict JSON: a leading plus, a leading point and a trailing point pass, as
        // in +3, .5 and 1. while a lone sign or an exponent without digits does not.
        static const QRegularExpression decimal(
            QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString digits = s.mid(start, pos - start);
        if (!decimal.match(digits).hasMatch())
            return false;
        *out = JsonValue::number(digits);
        return true;
    }

    QString readString()
    {
        // Either quote may open a string and only the same one closes it, so "it's" keeps its
        // apostrophe. Text that ends before the closing quote gives what was read until then.
        const QChar quote = s.at(pos++);
        QString out;
        while (pos < n) {
            const QChar c = s.at(pos++);
            if (c == quote)
                return out;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (pos >= n)
                break;
            const QChar e = s.at(pos++);
            switch (e.unicode()) {
            case 'b': out += QChar(8); break;
            case 'f': out += QChar(12); break;
            case 'n': out += QChar(10); break;
            case 'r': out += QChar(13); break;
            case 't': out += QChar(9); break;
            case 'u': {
                uint code = 0;
                int digits = 0;
                while (digits < 4 && pos + digits < n) {
                    const int d = QChar(s.at(pos + digits)).digitValue();
                    const char16_t h = s.at(pos + digits).toLower().unicode();
                    // digitValue also accepts digits of other scripts, so the test below 128
                    // limits it to 0 to 9.
                    const int v = (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (d >= 0 && s.at(pos + digits).unicode() < 128) ? d : -1;
                    if (v < 0)
                        break;
                    code = code * 16 + uint(v);
                    ++digits;
                }
                if (digits == 4) {
                    // One UTF-16 unit per escape. A character outside the basic plane comes as two
                    // escapes in a row, and the two halves form the pair again once both are
                    // appended.
                    out += QChar(char16_t(code));
                    pos += 4;
                } else {
                    out += e;
                }
                break;
            }
            default:
                // A character with no special meaning stands for itself, which also covers the
                // escaped quotes, backslash and slash.
                out += e;
            }
        }
        return out;
    }

    // A key ends at the first colon outside quotes; false when none follows.
    bool readKey(QString *key)
    {
        // A null quote means outside quotes. Quote marks are dropped, and blanks are dropped even
        // between them, so "first name" becomes firstname. A colon inside quotes belongs to the
        // key: "a:b": 1 gives a:b. Backslashes get no special treatment here, unlike in
        // readString.
        QChar quote;
        QString out;
        while (pos < n) {
            const QChar c = s.at(pos++);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else if (!isBlank(c))
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(':')) {
                *key = out;
                return true;
            } else if (!isBlank(c)) {
                out += c;
            }
        }
        return false;
    }

    // Reads the members of an object or array up to its closing mark; a
    // member that cannot be read ends the list, keeping what came before.
    template<typename ReadItem>
    void readItems(QChar close, ReadItem readItem)
    {
        // Steps over the opening mark, on which the caller left the position.
        ++pos;
        for (;;) {
            skipBlank();
            if (pos >= n)
                break;
            if (s.at(pos) == close) {
                ++pos;
                break;
            }
            // The comma is optional between items: [1, 2] and [1 2] give the same list, because
            // after an item the loop simply tries to read another.
            if (s.at(pos) == QLatin1Char(',')) {
                ++pos;
                skipBlank();
                if (pos >= n)
                    break;
            }
            if (!readItem())
                break;
        }
    }

    JsonValue readObject(int depth)
    {
        JsonValue obj = JsonValue::object();
        readItems(QLatin1Char('}'), [&] {
            QString key;
            if (!readKey(&key))
                return false;
            JsonValue value;
            // When the value fails, its key is not added either. From {"a":1,"b":} only the member
            // a is kept.
            if (!readValue(depth + 1, &value))
                return false;
            // A repeated key keeps its first member; its value is read past
            // so the members after it stay in their own object.
            obj.insert(key, value);
            return true;
        });
        return obj;
    }

    JsonValue readArray(int depth)
    {
        JsonValue arr = JsonValue::array();
        readItems(QLatin1Char(']'), [&] {
            JsonValue value;
            if (!readValue(depth + 1, &value))
                return false;
            arr.append(value);
            return true;
        });
        return arr;
    }

    const QString &s;
    const qsizetype n;
    qsizetype pos = 0;
};

void hex4(QString &out, uint code)
{
    out += QStringLiteral("\\u") + QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

void writeTo(QString &out, const JsonValue &v, bool escapeSlash)
{
    switch (v.kind()) {
    case JsonValue::Kind::Object: {
        out += QLatin1Char('{');
        bool first = true;
        // Members go out in the order they were added, without blanks between them.
        for (const JsonValue::Member &m : v.members()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            out += QLatin1Char('"') + m.first + QLatin1String("\":");
            writeTo(out, m.second, escapeSlash);
        }
        out += QLatin1Char('}');
        break;
    }
    case JsonValue::Kind::Array:
        out += QLatin1Char('[');
        for (int i = 0; i < v.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            writeTo(out, v.at(i), escapeSlash);
        }
        out += QLatin1Char(']');
        break;
    case JsonValue::Kind::String:
        out += QLatin1Char('"') + Json::escape(v.text(), escapeSlash) + QLatin1Char('"');
        break;
    case JsonValue::Kind::Boolean:
        out += v.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case JsonValue::Kind::Null:
        out += QLatin1String("null");
        break;
    case JsonValue::Kind::Number:
        // JSON takes only a point as the decimal mark, and number() accepts any text, so 1,5 is
        // written as 1.5. The change is made on a copy, leaving the value as it was.
        out += QString(v.text()).replace(QLatin1Char(','), QLatin1Char('.'));
        break;
    // Adds no text, so writing such a value on its own gives an empty string.
    case JsonValue::Kind::Empty:
        break;
    }
}

} // namespace

namespace Json {

JsonValue parse(const QString &text)
{
    // Failure is not reported apart: text without an object or array gives a default value, and
    // damaged text gives the part that could be read.
    return Reader(text).top();
}

QString write(const JsonValue &value, bool escapeSlash)
{
    QString out;
    writeTo(out, value, escapeSlash);
    return out;
}

QString escape(const QString &text, bool escapeSlash)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        // Both forms are valid JSON and mean the same; with escapeSlash set, a/b becomes a\/b.
        case '/': out += escapeSlash ? QLatin1String("\\/") : QLatin1String("/"); break;
        case 8: out += QLatin1String("\\b"); break;
        case 12: out += QLatin1String("\\f"); break;
        case 10: out += QLatin1String("\\n"); break;
        case 13: out += QLatin1String("\\r"); break;
        case 9: out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() >= 32 && c.unicode() <= 126)
                out += c;
            else
                hex4(out, c.unicode());
        }
    }
    return out;
}

QString escapeAnsi(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 8: out += QLatin1String("\\b"); break;
        case 9: out += QLatin1String("\\t"); break;
        case 10: out += QLatin1String("\\n"); break;
        case 12: out += QLatin1String("\\f"); break;
        case 13: out += QLatin1String("\\r"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '{': out += QLatin1String("\\u007B"); break;
        case '}': out += QLatin1String("\\u007D"); break;
        default:
            // The limit is one higher than in escape, so character 127 passes through here
            // unchanged.
            if (c.unicode() < 32 || c.unicode() >= 128)
                hex4(out, c.unicode());
            else
                out += c;
        }
    }
    return out;
}

} // namespace Json
