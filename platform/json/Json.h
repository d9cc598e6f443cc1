#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class Recordset;

/** A JSON value as the state blood system's answers and our request bodies
 *  use them: objects keep their members in the order read or added and
 *  compare keys exactly; numbers keep their digits exactly (no rounding);
 *  "empty" (nothing) is distinct from null. */
class JsonValue
{
public:
    enum class Kind { Empty, Null, Boolean, Number, String, Object, Array };
    using Member = QPair<QString, JsonValue>;

    JsonValue() = default;
    static JsonValue null();
    static JsonValue boolean(bool value);
    /** A number from its decimal text ("12", "-3.25", "1e5"). */
    static JsonValue number(const QString &digits);
    static JsonValue string(const QString &text);
    static JsonValue object();
    static JsonValue array();

    Kind kind() const { return mKind; }
    bool isEmpty() const { return mKind == Kind::Empty; }
    bool isNull() const { return mKind == Kind::Null; }
    bool isObject() const { return mKind == Kind::Object; }
    bool isArray() const { return mKind == Kind::Array; }
    bool isString() const { return mKind == Kind::String; }

    /** The value as text: a string itself, a number's digits, "True"/"False",
     *  "" for null, empty, objects and arrays. */
    QString text() const;
    bool toBool() const { return mBool; }

    // --- objects
    /** The member's value, or an empty value when absent (or not an object). */
    JsonValue value(const QString &key) const;
    bool contains(const QString &key) const;
    /** Adds a member at the end; false (nothing added) when the key is
     *  already present or this is not an object. */
    bool insert(const QString &key, const JsonValue &value);
    /** Replaces the value of a present member, or adds it at the end. */
    void set(const QString &key, const JsonValue &value);
    QList<Member> members() const;

    // --- arrays (and object member count)
    int size() const;
    /** Element index (0-based); an empty value out of range. */
    JsonValue at(int index) const;
    void append(const JsonValue &value);

    bool operator==(const JsonValue &other) const;
    bool operator!=(const JsonValue &other) const { return !(*this == other); }

private:
    struct Container
    {
        QList<Member> members;
        /** Each member's place in members by key: an answer of many members
         *  is read in linear time, its repeated keys still found. */
        QHash<QString, qsizetype> index;
        QList<JsonValue> elements;
    };
    void detach();

    Kind mKind = Kind::Empty;
    bool mBool = false;
    QString mText;
    std::shared_ptr<Container> mData;
};

namespace Json {

/** Reads an object or array from text (blanks and comments before it
 *  skipped); an empty value when the text does not start with "{" or "[".
 *  Never fails: a fault ends the object or array being read, which is kept
 *  as far as it was read. Nesting deeper than maxDepth ends there too. A
 *  repeated key is no fault: the first member of that key is kept, the
 *  later ones are read and dropped, and the object reads on. */
JsonValue parse(const QString &text);
inline constexpr int maxDepth = 256;

/** The JSON text of a value, without blanks. With escapeSlash false a "/"
 *  in a string is written as it is (the state system's bodies). Empty values
 *  write nothing. */
QString write(const JsonValue &value, bool escapeSlash = true);

/** The text escaped for a JSON string, without quotes: every character
 *  outside 32..126 as \u and four upper-case hexadecimal digits. */
QString escape(const QString &text, bool escapeSlash = true);

/** The rows of rs from its current row to the end as
 *  {"Records": [{"FIELD":"value",...}, ...], "RecordCount":"n" }, every value
 *  (count included) a string and a null an empty string; "null" for a null
 *  record set or one at BOF/EOF. Leaves rs at EOF. */
QString recordsetToJson(Recordset *rs);

/** The exporter's escape: control characters, quotes, apostrophes,
 *  backslashes and braces, and every character from code 128 up as \u. */
QString escapeAnsi(const QString &text);

} // namespace Json
