// The language guess behind word translation's source language: CLD2 for text it can
// judge, the script for a few CJK characters, nothing where nothing can be told.
#include "platform/foundation/StringTokenizer.h"
#include "ui/windows/RQVexoWorldTranslationView.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTokenizer, GuessesTheLanguageOfTheWholeText)
{
    const struct
    {
        QString text;
        QString language;
    } cases[] = {
        {QStringLiteral("这是一个简体中文句子，我们来测试一下。"), QStringLiteral("zh-Hans")},
        {QStringLiteral("這是一個繁體中文句子，我們來測試一下。"), QStringLiteral("zh-Hant")},
        // Too short for CLD2: the script tells.
        {QStringLiteral("你好"), QStringLiteral("zh-Hans")},
        {QStringLiteral("中"), QStringLiteral("zh-Hans")},
        {QStringLiteral("こんにちは"), QStringLiteral("ja")},
        {QStringLiteral("안녕하세요"), QStringLiteral("ko")},
        // CLD2 takes these kanji for Japanese; without kana they are Chinese.
        {QStringLiteral("世界和平"), QStringLiteral("zh-Hans")},
        {QStringLiteral("今日はいい天気ですね、散歩に行きましょう。"), QStringLiteral("ja")},
        {QStringLiteral("오늘은 날씨가 정말 좋네요. 산책하러 갈까요?"), QStringLiteral("ko")},
        {QStringLiteral("Where is the nearest subway station, please?"), QStringLiteral("en")},
        {QStringLiteral("Bonjour tout le monde, comment allez-vous ce matin?"), QStringLiteral("fr")},
        {QStringLiteral("Wo ist die nächste U-Bahn-Station, bitte?"), QStringLiteral("de")},
        // Nothing to tell from.
        {QString(), QString()},
        {QStringLiteral("42"), QString()},
        {QStringLiteral("😀👍"), QString()},
        {QStringLiteral("hello"), QString()},
        // A lone surrogate is no valid text; it is guessed over what is.
        {QStringLiteral("你好") + QChar(0xD800), QStringLiteral("zh-Hans")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString guess = StringTokenizer::copyBestStringLanguage(c.text);
        EXPECT_EQ(guess.toStdString(), c.language.toStdString());
        EXPECT_EQ(guess.isNull(), c.language.isNull());
    }
}

// The iFlytek code of the guessed source: Chinese in either script is "cn", the others
// as guessed.
TEST(StringTokenizer, ChineseIsTheServicesCn)
{
    EXPECT_EQ(RQVexoWorldTranslationView::guessedSourceLanguage(
                  QStringLiteral("这是一个简体中文句子，我们来测试一下。")),
              QStringLiteral("cn"));
    EXPECT_EQ(RQVexoWorldTranslationView::guessedSourceLanguage(
                  QStringLiteral("這是一個繁體中文句子，我們來測試一下。")),
              QStringLiteral("cn"));
    EXPECT_EQ(RQVexoWorldTranslationView::guessedSourceLanguage(QStringLiteral("こんにちは")),
              QStringLiteral("ja"));
    EXPECT_EQ(RQVexoWorldTranslationView::guessedSourceLanguage(
                  QStringLiteral("Where is the nearest subway station?")),
              QStringLiteral("en"));
    EXPECT_TRUE(RQVexoWorldTranslationView::guessedSourceLanguage(QStringLiteral("42")).isNull());
}

} // namespace
