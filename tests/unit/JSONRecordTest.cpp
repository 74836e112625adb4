/*
 * Each record lists its members once in mapFields, and that one list drives decoding from a JSON
 * object, encoding back to a dictionary or text, and the error that names the member that failed.
 * Sample has one field of every kind, required unless marked Optional. Each decoding case starts
 * from one complete object with a single member replaced or removed. Leaf is the nested record, so
 * errors inside it carry paths such as leaf.name or leaves[1].name. Loose derives from
 * RQJSONModel, whose members all count as optional.
 */
#include "services/net/JSONRecord.h"
#include "services/net/JSONFieldMap.h"
#include "services/net/RQBaseResponse.h"
#include "services/net/RQCountriesCodeResult.h"
#include "services/net/RQJSONModel.h"
#include "services/translate/RQKXTranslationParam.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

// name is required and count optional. So an object holding only count fails, and one holding only
// name decodes.
class Leaf : public JSONRecord
{
public:
    QString name;
    int count = 0;
    void mapFields(JSONFieldMap& map) override
    {
        map.text("name", name);
        map.int32("count", count, JSONFieldMap::Optional);
    }
};

// One field of every kind; the *Opt fields are optional.
class Sample : public JSONRecord
{
public:
    QString text;
    int small = 0;
    qint64 big = 0;
    float real = 0;
    bool flag = false;
    // number and any start as Undefined, not null. The encoding test shows that members left
    // Undefined are omitted from the output.
    QJsonValue number = QJsonValue(QJsonValue::Undefined);
    std::shared_ptr<Leaf> leaf;
    // The optional wrappers tell an absent list from an empty one. An unset list is left out of
    // the encoding, while a set but empty one is written.
    std::optional<QList<std::shared_ptr<Leaf>>> leaves;
    std::optional<QJsonArray> plain;
    QJsonValue any = QJsonValue(QJsonValue::Undefined);
    QString textOpt;
    std::shared_ptr<Leaf> leafOpt;
    std::optional<QList<std::shared_ptr<Leaf>>> leavesOpt;

    void mapFields(JSONFieldMap& map) override
    {
        map.text("text", text);
        map.int32("small", small);
        map.integer("big", big);
        map.real("real", real);
        map.flag("flag", flag);
        map.number("number", number);
        map.record("leaf", leaf);
        map.records("leaves", leaves);
        map.list("plain", plain);
        map.value("any", any);
        map.text("textOpt", textOpt, JSONFieldMap::Optional);
        map.record("leafOpt", leafOpt, JSONFieldMap::Optional);
        map.records("leavesOpt", leavesOpt, JSONFieldMap::Optional);
    }
};

class Loose : public RQJSONModel
{
public:
    QString text;
    int status = 0;
    std::shared_ptr<Leaf> leaf;
    void mapFields(JSONFieldMap& map) override
    {
        map.text("text", text);
        map.int32("status", status);
        map.record("leaf", leaf);
    }
};

// Returns an empty object when the text is not valid JSON or is not an object.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// complete fills every required member and no optional one. big is 2^53+1, which a double cannot
// hold exactly, so decoding it unchanged shows the integer path keeps all 64 bits.
const char* complete = R"({"text":"t","small":7,"big":9007199254740993,"real":1.5,"flag":true,"number":3,
    "leaf":{"name":"a"},"leaves":[{"name":"b","count":2}],"plain":[1,"x"],"any":{"k":1}})";

// An Undefined value removes the member; any other value replaces or adds it. Each case therefore
// differs from complete in exactly one member.
QJsonObject completeWith(const char* member, const QJsonValue& value)
{
    QJsonObject object = parse(complete);
    if (value.isUndefined())
        object.remove(QString::fromLatin1(member));
    else
        object.insert(QString::fromLatin1(member), value);
    return object;
}

} // namespace

TEST(JSONRecord, CompleteReplyDecodesEveryKind)
{
    RQError error;
    // decode returns a null pointer when decoding fails and fills error with the reason.
    auto sample = JSONRecord::decode<Sample>(parse(complete), &error);
    ASSERT_TRUE(sample) << error.message().toStdString();
    EXPECT_EQ(sample->text, "t");
    EXPECT_EQ(sample->small, 7);
    EXPECT_EQ(sample->big, 9007199254740993LL); // all 64 bits survive
    EXPECT_FLOAT_EQ(sample->real, 1.5f);
    EXPECT_TRUE(sample->flag);
    EXPECT_EQ(sample->number.toInt(), 3);
    ASSERT_TRUE(sample->leaf);
    EXPECT_EQ(sample->leaf->name, "a");
    ASSERT_TRUE(sample->leaves);
    EXPECT_EQ(sample->leaves->at(0)->count, 2);
    EXPECT_EQ(sample->plain->size(), 2);
    EXPECT_TRUE(sample->any.isObject());
    // Absent optional members keep their defaults: null text, a null pointer and an empty
    // optional.
    EXPECT_TRUE(sample->textOpt.isNull());
    EXPECT_FALSE(sample->leafOpt);
    EXPECT_FALSE(sample->leavesOpt);
}

TEST(JSONRecord, DecodingRules)
{
    struct Case
    {
        const char* what;
        const char* member;
        QJsonValue value; // Undefined removes the member
        bool decodes;
        const char* errorMember; // the member named by the error
    };
    const QJsonValue absent(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    // Among the rules in this table: text accepts a number but not an object, and an int accepts
    // numeric text but not trailing letters. 4294967296 is 2^32, which does not fit in 32 bits. A
    // nested failure names the path inside the member, and null fails the required untyped member.
    // A malformed optional member is dropped instead of failing the record, and undeclared members
    // are ignored.
    const std::vector<Case> cases = {
        {"required text absent", "text", absent, false, "text"},
        {"required text null", "text", null, false, "text"},
        {"text from a number", "text", 12, true, ""},
        {"text from an object", "text", QJsonObject{{"a", 1}}, false, "text"},
        {"int from numeric text", "small", "42", true, ""},
        {"int from other text", "small", "42abc", false, "small"},
        {"int out of 32-bit range", "small", 4294967296.0, false, "small"},
        {"64-bit integer from text", "big", "-9223372036854775807", true, ""},
        {"64-bit integer absent", "big", absent, false, "big"},
        {"float from text", "real", "2.25", true, ""},
        {"float from array", "real", QJsonArray{1}, false, "real"},
        {"flag from a number", "flag", 0, true, ""},
        {"flag from text", "flag", "zz", false, "flag"},
        {"number object from text", "number", "7", true, ""},
        {"nested record malformed", "leaf", QJsonObject{{"count", 1}}, false, "leaf.name"},
        {"nested record not an object", "leaf", "x", false, "leaf"},
        {"list element malformed", "leaves", QJsonArray{QJsonObject{{"name", "ok"}}, QJsonObject{}}, false,
         "leaves[1].name"},
        {"list of records not an array", "leaves", QJsonObject{}, false, "leaves"},
        {"plain list not an array", "plain", 5, false, "plain"},
        {"untyped null", "any", null, false, "any"},
        {"untyped string", "any", "s", true, ""},
        {"optional text null", "textOpt", null, true, ""},
        {"optional nested malformed", "leafOpt", QJsonObject{{"count", "x"}}, true, ""},
        {"optional list malformed", "leavesOpt", QJsonArray{1}, true, ""},
        {"undeclared nested object", "extra", QJsonObject{{"deep", QJsonObject{{"x", 1}}}}, true, ""},
    };
    for (const Case& c : cases) {
        RQError error;
        auto sample = JSONRecord::decode<Sample>(completeWith(c.member, c.value), &error);
        EXPECT_EQ(bool(sample), c.decodes) << c.what;
        // Only failing cases check the error: it must be in the Decoding domain and name the
        // member path from the table.
        if (!c.decodes) {
            EXPECT_EQ(error.domain(), RQError::Domain::Decoding) << c.what;
            EXPECT_EQ(error.member(), QString::fromLatin1(c.errorMember)) << c.what;
        }
    }
}

TEST(JSONRecord, ConvertedValues)
{
    // These cases check the converted values: "42" decodes to 42, 12 to "12", and a Leaf without
    // its name under an optional key is left null rather than half filled.
    auto fromText = JSONRecord::decode<Sample>(completeWith("small", "42"));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->small, 42);
    auto textFromNumber = JSONRecord::decode<Sample>(completeWith("text", 12));
    ASSERT_TRUE(textFromNumber);
    EXPECT_EQ(textFromNumber->text, "12");
    auto optionalMalformed = JSONRecord::decode<Sample>(completeWith("leafOpt", QJsonObject{{"count", 1}}));
    ASSERT_TRUE(optionalMalformed);
    EXPECT_FALSE(optionalMalformed->leafOpt);
}

TEST(JSONRecord, EmptyDictionary)
{
    Loose loose;
    // An empty object is accepted, since propertyIsOptional answers true for any name. Every
    // member keeps its initial value.
    EXPECT_TRUE(loose.initWithDictionary(QJsonObject()));
    EXPECT_TRUE(loose.text.isNull());
    EXPECT_EQ(loose.status, 0);
    EXPECT_FALSE(loose.leaf);
    EXPECT_TRUE(RQJSONModel::propertyIsOptional("anything"));
    // A malformed member of an all-optional record is left empty too.
    EXPECT_TRUE(loose.initWithDictionary(parse(R"({"status":"x","leaf":{"count":1},"text":"t"})")));
    EXPECT_EQ(loose.text, "t");
    // The leaf without a name is dropped, while text from the same object is still taken.
    EXPECT_FALSE(loose.leaf);

    // Unlike Loose, these two response types refuse an empty object.
    EXPECT_FALSE(JSONRecord::decode<RQBaseResponse>(QJsonObject()));
    EXPECT_FALSE(JSONRecord::decode<RQCountriesCodeResult>(QJsonObject()));
}

TEST(JSONRecord, EncodingLeavesOutEmptyObjectsAndKeepsScalars)
{
    Sample sample;
    // A fresh Sample encodes only its scalars, with keys in sorted order. Null text, null
    // pointers, unset optionals and Undefined values are all left out.
    EXPECT_EQ(sample.toJSONString(), R"({"big":0,"flag":false,"real":0,"small":0})");
    // A non-null empty string is written as "", unlike the null default, which is omitted.
    sample.text = QStringLiteral("");
    // 39.9f comes out as 39.9 in the expected text, not as the longer value the float widens to.
    sample.real = 39.9f;
    sample.big = 9007199254740993LL;
    sample.leaf = std::make_shared<Leaf>();
    sample.leaf->name = "n";
    // The Leaf in the list has an empty name, so only its count appears in the output.
    sample.leaves = QList<std::shared_ptr<Leaf>>{std::make_shared<Leaf>()};
    EXPECT_EQ(sample.toJSONString(), R"({"big":9007199254740993,"flag":false,"leaf":{"count":0,"name":"n"},)"
                                     R"("leaves":[{"count":0}],"real":39.9,"small":0,"text":""})");
    // Round trip through the text form.
    Sample back;
    RQError error;
    sample.number = 5;
    sample.plain = QJsonArray{};
    sample.any = QJsonValue("v");
    // The list element needs a name, or decoding the text back would fail on leaves[0].name.
    sample.leaves->first()->name = "m";
    ASSERT_TRUE(back.initWithString(sample.toJSONString(), &error)) << error.message().toStdString();
    // Equal dictionaries show that decoding the text reproduces every member that encoding wrote.
    EXPECT_EQ(back.toDictionary(), sample.toDictionary());
    // initWithData refuses both a top-level array and truncated text.
    EXPECT_FALSE(back.initWithData("[1]", &error));
    EXPECT_FALSE(back.initWithData("{", &error));
}

TEST(JSONRecord, TranslationRequestShape)
{
    RQKXTranslationParam param;
    param.body = std::make_shared<RQKXTranslationBodyParam>();
    param.body->content = QStringLiteral("你好");
    param.body->targetTid = 3;
    param.sys = "osx";
    const QJsonObject dictionary = param.toDictionary();
    // Only body and sys appear in the dictionary.
    EXPECT_EQ(dictionary.keys(), (QStringList{"body", "sys"}));
    EXPECT_EQ(dictionary.value("body").toObject().keys(), (QStringList{"content", "sourceTid", "targetTid"}));
    // sourceTid was never set but is present as 0. toInteger(-1) would give -1 had the member been
    // missing or not an integer.
    EXPECT_EQ(dictionary.value("body").toObject().value("sourceTid").toInteger(-1), 0);
}
