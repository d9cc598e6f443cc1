/*
 * Pins down how tolerant the JSON reader is, how the writer escapes, and how a record set is
 * exported. Most reader tests parse a text and compare what the writer makes of the result, so a
 * change in either side can break them. The others look into the JsonValue directly for size,
 * order of members, copying and missing entries. The export tests fill a record set in memory,
 * place its cursor and check the text, the cursor's final position and that the reader gets the
 * values back.
 */
#include "platform/db/Recordset.h"
#include "platform/json/Json.h"

#include <QTest>

/** The JSON reader, writer and record-set exporter that the state-system
 *  client reads answers and builds bodies with. */
class tst_Json : public QObject
{
    Q_OBJECT
private slots:
    // What a text reads as, written back by the writer.
    void parse_data()
    {
        // An empty "read" column means that parsing gave an empty value, which the writer turns
        // into no text at all.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");

        QTest::newRow("blanks and line breaks before") << " \r\n\t {\"a\":\"1\"}" << "{\"a\":\"1\"}";
        // Blanks and comments may come before the value, but another character makes the whole
        // text read as empty instead of being skipped.
        QTest::newRow("starts with another character") << "x{\"a\":1}" << "";
        QTest::newRow("empty text") << "" << "";
        QTest::newRow("no comma between members") << "{\"a\":\"1\" \"b\":\"2\"}" << "{\"a\":\"1\",\"b\":\"2\"}";
        QTest::newRow("single quotes") << "{'a':'x y'}" << "{\"a\":\"x y\"}";
        // Blanks inside an unquoted key are dropped, not only those around it: " no me " becomes
        // nome.
        QTest::newRow("bare key with blanks") << "{ no me : 1}" << "{\"nome\":1}";
        QTest::newRow("repeated key keeps the first") << "{\"a\":1,\"a\":2,\"b\":3}" << "{\"a\":1,\"b\":3}";
        // The two escapes are different letters, ç and Ç. Their hex digits are read in either case
        // and written back in capitals.
        QTest::newRow("unicode escape either case") << "[\"\\u00e7\\u00C7\"]" << "[\"\\u00E7\\u00C7\"]";
        // The backslash before q is lost, while the slash comes back escaped because the writer
        // escapes it, not because the reader kept it.
        QTest::newRow("unknown escape gives the letter") << "[\"\\q\\/\"]" << "[\"q\\/\"]";
        // With fewer than four hex digits the escape is treated like an unknown one: the u stays
        // as a letter and 12 follows as plain text.
        QTest::newRow("short unicode escape") << "[\"\\u12\"]" << "[\"u12\"]";
        // This number is above the signed 64-bit maximum and has more digits than a double holds,
        // so it survives only if its digits are kept as written.
        QTest::newRow("twenty digits exactly") << "[12345678901234567890]" << "[12345678901234567890]";
        QTest::newRow("decimal point") << "[1.5,-2e3]" << "[1.5,-2e3]";
        QTest::newRow("words") << "[true,false,null]" << "[true,false,null]";
        QTest::newRow("comments and parentheses") << "/* c */ {// x\n \"a\":(1)}" << "{\"a\":1}";
        // Text that ends early is closed where it stops: what was read of the string or of the
        // inner objects is kept.
        QTest::newRow("unclosed string") << "{\"a\":\"abc" << "{\"a\":\"abc\"}";
        QTest::newRow("unclosed object") << "{\"a\":{\"b\":1" << "{\"a\":{\"b\":1}}";
        QTest::newRow("missing value") << "{\"a\":}" << "{}";
        // Reading ends at the bad item: the 1 before it stays, and the good 2 after it is not
        // read. A bad word acts the same way.
        QTest::newRow("bad number") << "[1,--1,2]" << "[1]";
        QTest::newRow("bad word") << "[1,nul,2]" << "[1]";
        // A comma with nothing before it adds no element, neither empty nor null.
        QTest::newRow("leading comma") << "[,1]" << "[1]";
        QTest::newRow("key without colon") << "{\"a\"" << "{}";
        QTest::newRow("empty list") << "[]" << "[]";
        QTest::newRow("nested list in object") << "{\"m\":[\"x\",\"y\"]}" << "{\"m\":[\"x\",\"y\"]}";
        QTest::newRow("text after the value ignored") << "[1] [2]" << "[1]";
        // An opened string with no characters still counts as an element, so the list holds one
        // empty string. In the next row the backslash at the end of the text is dropped.
        QTest::newRow("lone quote") << "[\"" << "[\"\"]";
        QTest::newRow("lone backslash") << "[\"\\" << "[\"\"]";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        QCOMPARE(Json::write(Json::parse(text)), read);
    }

    void parseNeverRecursesWithoutLimit()
    {
        // A reader that called itself once for each bracket could run out of stack here. Only the
        // outermost value's type is checked, so the test does not say how many levels are kept.
        const JsonValue deep = Json::parse(QString(200000, QLatin1Char('[')));
        QVERIFY(deep.isArray());
        const JsonValue objects = Json::parse(QString(100000, QLatin1Char('{')));
        QVERIFY(objects.isObject());
        // Nests through member values, with a key read at each level, and not just through
        // repeated opening braces.
        const JsonValue mixed = Json::parse(QStringLiteral("{\"a\":").repeated(50000));
        QVERIFY(mixed.isObject());
    }

    // A repeated key, at whatever depth, keeps its first member and reads
    // on: the members after it, of its object and of every enclosing one,
    // stay where they were written.
    void repeatedKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");

        QTest::newRow("top object") << "{\"id\":1,\"status\":\"OK\",\"id\":2,\"fim\":3}"
                                    << "{\"id\":1,\"status\":\"OK\",\"fim\":3}";
        // Were the inner object left at the repeated id, its status ERRO would land in the outer
        // object and, being first there, shut out the real OK.
        QTest::newRow("object in an object")
            << "{\"dados\":{\"id\":1,\"id\":2,\"status\":\"ERRO\"},\"status\":\"OK\"}"
            << "{\"dados\":{\"id\":1,\"status\":\"ERRO\"},\"status\":\"OK\"}";
        QTest::newRow("object in an array")
            << "{\"lista\":[{\"id\":1,\"id\":2,\"x\":3},{\"id\":4}],\"status\":\"OK\"}"
            << "{\"lista\":[{\"id\":1,\"x\":3},{\"id\":4}],\"status\":\"OK\"}";
        // The repeated value is itself an object. It is skipped whole, so d appears nowhere, and e
        // still belongs beside the first c.
        QTest::newRow("three objects deep")
            << "{\"a\":{\"b\":{\"c\":1,\"c\":{\"d\":2},\"e\":3},\"f\":4},\"g\":5}"
            << "{\"a\":{\"b\":{\"c\":1,\"e\":3},\"f\":4},\"g\":5}";
        QTest::newRow("repeated value is an array") << "[{\"m\":[\"x\"],\"m\":[\"y\",{\"z\":1}],\"n\":2},3]"
                                                     << "[{\"m\":[\"x\"],\"n\":2},3]";
        // The skipped value is a string holding a closing brace, which must not be taken for the
        // end of the object d.
        QTest::newRow("repeated value is a string with a brace")
            << "{\"d\":{\"k\":\"a\",\"k\":\"}\",\"l\":1},\"s\":\"OK\"}" << "{\"d\":{\"k\":\"a\",\"l\":1},\"s\":\"OK\"}";
        // Keys are compared after their quotes are removed, so k, 'k' and "k" are one key.
        QTest::newRow("repeated twice, bare and quoted keys") << "{k:1,'k':2,\"k\":3,j:4}" << "{\"k\":1,\"j\":4}";
        QTest::newRow("repeated key as the last member") << "{\"o\":{\"a\":1,\"a\":2}}" << "{\"o\":{\"a\":1}}";
    }
    void repeatedKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        QCOMPARE(Json::write(Json::parse(text)), read);
    }

    // However many members an object has, a repeated key keeps its first
    // member and the members after it still read; a copy keeps members of
    // its own.
    void largeObjects()
    {
        // Enough members that a search through all of them for each new key would be slow; the
        // result must be the same as for a small object.
        const int n = 20000;
        QString texto = QStringLiteral("{");
        for (int i = 0; i < n; ++i)
            texto += QStringLiteral("\"k%1\":%1,").arg(i);
        // Each member above ended with a comma, so the tail follows directly. It repeats k123 with
        // another value and adds one new key, which makes n + 1 members.
        texto += QStringLiteral("\"k123\":\"de novo\",\"depois\":1}");
        const JsonValue v = Json::parse(texto);
        QCOMPARE(v.size(), n + 1);
        QCOMPARE(v.value(QStringLiteral("k123")).text(), QStringLiteral("123"));
        QCOMPARE(v.value(QStringLiteral("k19999")).text(), QStringLiteral("19999"));
        QCOMPARE(v.members().last().first, QStringLiteral("depois"));

        // Changes to the copy must not show in v: outro is absent from it and its k5 stays 5.
        JsonValue copia = v;
        QVERIFY(copia.insert(QStringLiteral("outro"), JsonValue::number(QStringLiteral("1"))));
        QVERIFY(copia.contains(QStringLiteral("outro")));
        QVERIFY(!v.contains(QStringLiteral("outro")));
        // On a key that exists, set replaces the value and keeps its place, so k5 is still at
        // index 5; on a new key it appends at the end. insert, in contrast, returns false for an
        // existing key and changes nothing.
        copia.set(QStringLiteral("k5"), JsonValue::string(QStringLiteral("cinco")));
        copia.set(QStringLiteral("novo"), JsonValue::null());
        QCOMPARE(copia.value(QStringLiteral("k5")).text(), QStringLiteral("cinco"));
        QCOMPARE(v.value(QStringLiteral("k5")).text(), QStringLiteral("5"));
        QCOMPARE(copia.members().at(5).first, QStringLiteral("k5"));
        QCOMPARE(copia.members().last().first, QStringLiteral("novo"));
        QVERIFY(copia.value(QStringLiteral("novo")).isNull());
        QVERIFY(!copia.insert(QStringLiteral("k5"), JsonValue::null()));
        QVERIFY(!copia.insert(QStringLiteral("novo"), JsonValue::null()));
        // The n + 1 parsed members plus outro and novo. Replacing k5 and the two refused inserts
        // add none.
        QCOMPARE(copia.size(), n + 3);
    }

    void readValues()
    {
        // Keys differ by case, so Nome and nome are two members. An absent key and an index past
        // the end both give an empty value, which is tested apart from a null one.
        const JsonValue v = Json::parse(QStringLiteral("{\"Nome\":\"A\",\"nome\":\"b\",\"n\":null,\"l\":[\"x\"]}"));
        QCOMPARE(v.value(QStringLiteral("Nome")).text(), QStringLiteral("A"));
        QCOMPARE(v.value(QStringLiteral("nome")).text(), QStringLiteral("b"));
        QVERIFY(v.value(QStringLiteral("n")).isNull());
        QVERIFY(v.value(QStringLiteral("absent")).isEmpty());
        QCOMPARE(v.value(QStringLiteral("l")).at(0).text(), QStringLiteral("x"));
        QVERIFY(v.value(QStringLiteral("l")).at(1).isEmpty());
    }

    void write_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("json");

        QTest::newRow("slash") << "a/b" << "\"a\\/b\"";
        QTest::newRow("accent") << QStringLiteral("ç") << "\"\\u00E7\"";
        QTest::newRow("tab and line feed") << "a\tb\nc\r" << "\"a\\tb\\nc\\r\"";
        // Code 127 is within ASCII but is a control character, so it is escaped like those below
        // the space.
        QTest::newRow("code 127") << QString(QChar(127)) << "\"\\u007F\"";
        QTest::newRow("quote and backslash") << "a\"b\\" << "\"a\\\"b\\\\\"";
        QTest::newRow("control") << QString(QChar(1)) << "\"\\u0001\"";
    }
    void write()
    {
        QFETCH(QString, value);
        QFETCH(QString, json);
        QCOMPARE(Json::write(JsonValue::string(value)), json);
        // And back again.
        const JsonValue back = Json::parse(QLatin1Char('[') + json + QLatin1Char(']'));
        // The string was read as the only element of a list, hence index 0. Each escape must turn
        // back into its original character.
        QCOMPARE(back.at(0).text(), value);
    }

    void writeShapes()
    {
        JsonValue o = JsonValue::object();
        o.insert(QStringLiteral("a\"b"), JsonValue::string(QStringLiteral("x")));
        // Given with a decimal comma, the number is written with a point, as JSON requires.
        o.insert(QStringLiteral("n"), JsonValue::number(QStringLiteral("1,5")));
        o.insert(QStringLiteral("e"), JsonValue());
        JsonValue l = JsonValue::array();
        l.append(JsonValue::boolean(true));
        l.append(JsonValue::null());
        o.insert(QStringLiteral("l"), l);
        QCOMPARE(Json::write(o), QStringLiteral("{\"a\"b\":\"x\",\"n\":1.5,\"e\":,\"l\":[true,null]}"));
        // The second argument turns off the escaping of slashes, which is on by default, as the
        // "slash" row of write_data shows.
        QCOMPARE(Json::write(JsonValue::string(QStringLiteral("a/b")), false), QStringLiteral("\"a/b\""));
        QVERIFY(!o.insert(QStringLiteral("n"), JsonValue::null()));
    }

    void exportRecords_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("exported");

        QTest::newRow("null") << QVariant() << "";
        // The export has its own escaping: braces and apostrophes are escaped here, while the
        // slash two rows below is left alone, unlike in Json::write.
        QTest::newRow("braces") << QVariant(QStringLiteral("{x}")) << "\\u007Bx\\u007D";
        QTest::newRow("apostrophe") << QVariant(QStringLiteral("D'Ávila")) << "D\\'\\u00C1vila";
        QTest::newRow("quote, backslash, slash") << QVariant(QStringLiteral("a\"\\/")) << "a\\\"\\\\/";
        QTest::newRow("controls") << QVariant(QStringLiteral("\b\t\n\f\r\x01")) << "\\b\\t\\n\\f\\r\\u0001";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 7)) << "07/03/2024";
        QTest::newRow("number") << QVariant(42) << "42";
    }
    void exportRecords()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, exported);
        // The column's type follows the value's; strings and the null value both fall to
        // adVarChar.
        const int tipo = value.typeId() == QMetaType::QDate ? FieldTypes::adDBDate
                         : value.typeId() == QMetaType::Int ? FieldTypes::adInteger : FieldTypes::adVarChar;
        RecordsetPtr rs = Recordset::create({{QStringLiteral("A"), tipo, 0},
                                             {QStringLiteral("B"), FieldTypes::adVarChar, 0}});
        rs->AddNew();
        rs->setValue(0, value);
        rs->setValue(1, QStringLiteral("x"));
        rs->Update();
        // The export starts at the current row, so the cursor must be put on the first one after
        // Update.
        rs->MoveFirst();
        const QString json = Json::recordsetToJson(rs.get());
        QCOMPARE(json, QStringLiteral("{\"Records\": [\r\n{\"A\":\"") + exported
                           + QStringLiteral("\",\"B\":\"x\"}\r\n], \"RecordCount\":\"1\" }"));
        // Exporting moves the caller's own cursor and leaves it past the last row.
        QVERIFY(rs->Eof());
        // Every value reads back as the text it was.
        const JsonValue back = Json::parse(json);
        // A date is compared with its exported form because QVariant would give 2024-03-07, not
        // 07/03/2024. The number 42 is exported in quotes, so it reads back as the text "42".
        QCOMPARE(back.value(QStringLiteral("Records")).at(0).value(QStringLiteral("A")).text(),
                 value.typeId() == QMetaType::QDate ? exported : value.toString());
        QCOMPARE(back.value(QStringLiteral("RecordCount")).text(), QStringLiteral("1"));
    }

    void exportRowsFromCurrent()
    {
        RecordsetPtr rs = Recordset::create({{QStringLiteral("N"), FieldTypes::adVarChar, 0}});
        // A record set without rows and a null pointer both give the bare word null, not an object
        // with an empty list.
        QCOMPARE(Json::recordsetToJson(rs.get()), QStringLiteral("null"));
        QCOMPARE(Json::recordsetToJson(nullptr), QStringLiteral("null"));
        for (const char *n : {"1", "2", "3"}) {
            rs->AddNew();
            rs->setValue(0, QString::fromLatin1(n));
            rs->Update();
        }
        rs->MoveFirst();
        // Starting at the second of three rows exports 2 and 3 only, and RecordCount says 2: it
        // counts the rows written, not those held.
        rs->MoveNext();
        QCOMPARE(Json::recordsetToJson(rs.get()),
                 QStringLiteral("{\"Records\": [\r\n{\"N\":\"2\"},\r\n{\"N\":\"3\"}\r\n], \"RecordCount\":\"2\" }"));
        // The first export left the cursor at the end, so a second one finds no row. A caller that
        // wants the same text again must call MoveFirst.
        QCOMPARE(Json::recordsetToJson(rs.get()), QStringLiteral("null"));
    }
};

// The macro's main runs the private slots as tests and pairs each one with the slot of the same
// name ending in _data, so the two must be renamed together.
QTEST_GUILESS_MAIN(tst_Json)
#include "tst_Json.moc"
