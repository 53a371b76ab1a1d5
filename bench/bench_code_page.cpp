// Prints how often the code page rule misreads a line, both ways. Windows-1250: every word of
// Debian's hunspell word lists for Czech, Slovak, Polish and Hungarian, in lower case, UPPER
// CASE and Capitalised, alone, with an ellipsis after it and in quotes „ “ (a line is the worst
// case when it is one word: a longer line in Windows-1250 is almost never valid UTF-8). UTF-8:
// the same words as UTF-8, and subtitle-like sentences in 28 languages of 15 writing systems,
// Czech with the ligatures of OCR'd subtitles and lines of signs and emoji, each whole, in
// capitals where the script has them, in decomposed form (letter and combining marks) and word
// by word. Then the subtitle files' encoding as a whole file's text is read (cues::Utf8Text):
// files of one, ten and a hundred lines of six words drawn from the word lists, in each code
// page of the language, against reading every 8-bit file as Windows-1250. The word lists come
// from the packages hunspell-cs, hunspell-sk, hunspell-pl, hunspell-hu, hunspell-fr,
// hunspell-de-de, hunspell-es, hunspell-ru and hunspell-lt; a missing one is said and skipped.
#include "cues/TextEncoding.h"
#include "platform/rtl/CodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <iconv.h>

#include <cstdio>
#include <random>
#include <optional>
#include <string>
#include <vector>

namespace {

// One row of the table below. The name is just the label printed for the row; name and sentences
// are both decoded with QString::fromUtf8, so the literals must reach the program as UTF-8 bytes.
struct Language {
    const char* name;
    std::vector<const char*> sentences;
};

// Pieces in pure ASCII may stand here, since MeasureSentences leaves them out of the count:
// "Herkese merhaba." adds nothing to the Turkish row, "Şimdi" does.
const std::vector<Language> kSentences = {
    {"Vietnamese", {"Xin chào các bạn.", "Tôi không biết anh ấy đang ở đâu.", "Chúng ta phải đi ngay bây giờ!", "Cảm ơn rất nhiều, hẹn gặp lại."}},
    {"Hebrew", {"שלום לכולם.", "אני לא יודע איפה הוא.", "אנחנו חייבים ללכת עכשיו!", "תודה רבה, להתראות."}},
    {"Arabic", {"مرحبا بالجميع.", "لا أعرف أين هو.", "يجب أن نذهب الآن!", "شكرا جزيلا، إلى اللقاء."}},
    {"Chinese", {"大家好。", "我不知道他在哪里。", "我们现在必须走了！", "非常感谢，再见。"}},
    {"Japanese", {"皆さん、こんにちは。", "彼がどこにいるのか分かりません。", "今すぐ行かなければならない！", "Tシャツを買いました。"}},
    {"Korean", {"안녕하세요 여러분.", "그가 어디에 있는지 모르겠어요.", "우리는 지금 가야 해요!", "TV를 켜 주세요."}},
    {"Hindi", {"सभी को नमस्ते।", "मुझे नहीं पता कि वह कहाँ है।", "हमें अभी जाना होगा!", "बहुत धन्यवाद, फिर मिलेंगे।"}},
    {"Thai", {"สวัสดีทุกคน", "ฉันไม่รู้ว่าเขาอยู่ที่ไหน", "เราต้องไปเดี๋ยวนี้!", "ขอบคุณมาก แล้วพบกันใหม่"}},
    {"Greek", {"Γεια σας σε όλους.", "Δεν ξέρω πού είναι.", "Πρέπει να φύγουμε τώρα!", "ΕΥΧΑΡΙΣΤΩ ΠΟΛΥ."}},
    {"Russian", {"Всем привет.", "Я не знаю, где он.", "Нам нужно идти прямо сейчас!", "Съешь же ещё этих мягких французских булок, да выпей чаю."}},
    {"Kazakh", {"Қайырлы таң, достар!", "Мен оның қайда екенін білмеймін.", "Қазақстан — үлкен ел.", "Рақмет, сау болыңыз."}},
    {"Georgian", {"გამარჯობა ყველას.", "არ ვიცი სად არის ის.", "ახლავე უნდა წავიდეთ!", "დიდი მადლობა, ნახვამდის."}},
    {"Armenian", {"Բարև բոլորին։", "Ես չգիտեմ, թե որտեղ է նա։", "Մենք հիմա պետք է գնանք։", "Շատ շնորհակալություն, ցտեսություն։"}},
    {"Turkish", {"Herkese merhaba.", "Onun nerede olduğunu bilmiyorum.", "Şimdi gitmemiz gerekiyor!", "Çok teşekkür ederim, görüşürüz."}},
    {"Czech", {"Příliš žluťoučký kůň úpěl ďábelské ódy.", "„Víš…“ – řekl.", "NÍŽE A VÝŠE, PĚŠKY.", "Teď už to víš."}},
    {"German", {"Grüß Gott, wie geht’s?", "Ich weiß nicht, wo er ist.", "ÖL UND ÄPFEL FÜR DIE STRAßE.", "Schöne Grüße aus Köln."}},
    {"French", {"Bonjour à tous.", "Je ne sais pas où il est.", "Il faut partir tout de suite, ça presse !", "ÊTRE OU NE PAS ÊTRE."}},
    {"Polish", {"Zażółć gęślą jaźń.", "Nie wiem, gdzie on jest.", "Musimy iść natychmiast!", "DZIĘKUJĘ BARDZO, DO WIDZENIA."}},
    {"Ukrainian", {"Привіт усім.", "Я не знаю, де він.", "Ґанок, їжак, пʼять.", "Дякую, до побачення."}},
    {"Amharic", {"ሰላም ለሁላችሁ።", "የት እንዳለ አላውቅም።", "አሁን መሄድ አለብን!", "በጣም አመሰግናለሁ።"}},
    {"Tamil", {"அனைவருக்கும் வணக்கம்.", "அவன் எங்கே இருக்கிறான் என்று எனக்குத் தெரியாது.", "நாம் இப்போதே போக வேண்டும்!", "மிக்க நன்றி."}},
    {"Czech with ﬁ", {"Ten ﬁlm je o ﬁnále.", "ﬁnanční ﬁrma", "Deﬁnitivně ne.", "ﬂétna a ﬁalka"}},
    {"Slovak", {"Ľúbim ťa, môj milý.", "Päť ľudí išlo do mesta.", "ČO JE NOVÉ?", "Ďakujem pekne."}},
    {"Hungarian", {"Árvíztűrő tükörfúrógép.", "Nem tudom, hol van.", "KÖSZÖNÖM SZÉPEN.", "Jó éjszakát!"}},
    {"Persian", {"سلام به همه.", "نمی‌دانم کجاست.", "باید همین حالا برویم!", "خیلی ممنون، خداحافظ."}},
    {"Bengali", {"সবাইকে নমস্কার।", "আমি জানি না সে কোথায়।", "আমাদের এখনই যেতে হবে!", "অনেক ধন্যবাদ।"}},
    {"Serbian", {"Здраво свима.", "Не знам где је он.", "Морамо да идемо одмах!", "Хвала вам, довиђења."}},
    {"Spanish", {"¿Dónde está el niño?", "¡Qué día tan bonito!", "Mañana será otro día.", "AÑO NUEVO, VIDA NUEVA."}},
    {"Romanian", {"Știu că ți-e frig.", "Bună ziua tuturor.", "Mulțumesc frumos.", "ÎN ȚARĂ."}},
    {"Emoji and signs", {"♪ Hudba hraje ♪", "Je tam 5 °C a 3 €.", "Miluju tě ❤️", "To je super 😀👍"}},
};

// Bytes in another encoding as iconv converts them; nothing when a character has no place there.
std::optional<std::string> Convert(const std::string& text, const char* from, const char* to)
{
    // iconv_open takes the target encoding first and the source second, the reverse of this
    // function's parameters.
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return std::nullopt;
    // iconv wants a pointer to writable characters and moves it along, so it works on a copy and
    // the caller's text stays whole.
    std::string in = text;
    // A character of UTF-8 takes at most four bytes, so four for each input byte is room enough in
    // both directions used here, and one call converts everything.
    std::string out(text.size() * 4 + 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    // The call advances both pointers and counts down what is left on either side. The converter
    // is closed before the result is looked at, so the failing path releases it too.
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == size_t(-1))
        return std::nullopt;
    // What was written is the size less what is left. For "ř", two bytes in UTF-8, the buffer has
    // 2 * 4 + 4 = 12 bytes; Windows-1250 uses one, 11 are left and the result is one byte long.
    out.resize(out.size() - outLeft);
    return out;
}

// The words of a hunspell list (its stems, without affix flags), in the list's own order.
std::optional<QStringList> HunspellWords(const QString& name)
{
    const QString base = QStringLiteral("/usr/share/hunspell/") + name;
    QFile affixes(base + QStringLiteral(".aff"));
    QFile words(base + QStringLiteral(".dic"));
    // Both files are needed, the .aff for the encoding and the .dic for the words; if either
    // cannot be opened, the list counts as missing.
    if (!affixes.open(QIODevice::ReadOnly) || !words.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The encoding used when the .aff has no SET line. With several such lines the last one would
    // hold.
    std::string encoding = "UTF-8";
    for (const QByteArray& line : affixes.readAll().split('\n'))
        if (line.startsWith("SET "))
            encoding = line.mid(4).trimmed().toStdString();
    QStringList list;
    const QList<QByteArray> lines = words.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is their number
        QByteArray word = lines[i];
        // Whatever follows the stem is cut off, one separator after another on what the cut before
        // left: "abc/XY" and "abc" followed by a tab and notes both end as "abc".
        for (char end : {'/', '\t', ' '})
            if (const qsizetype at = word.indexOf(end); at >= 0)
                word.truncate(at);
        // A word whose bytes do not fit the declared encoding is dropped without a message, and so
        // is the empty piece that split leaves after the last line break.
        const std::optional<std::string> utf8 = Convert(word.toStdString(), encoding.c_str(), "UTF-8");
        if (!word.isEmpty() && utf8)
            list << QString::fromStdString(*utf8);
    }
    return list;
}

// Works on the first UTF-16 unit, letter or not. A word that opens with a quotation mark keeps the
// mark and gets no capital: "„Víš…“" becomes "„víš…“".
QString Capitalised(const QString& word)
{
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// ASCII has the same bytes in UTF-8 and in the code pages measured here, so a text without
// anything beyond it cannot show which way it was read. An empty text counts as ASCII.
bool IsAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The tally behind one printed row. validUtf8 is kept apart from misread because bytes may be
// valid UTF-8 by chance and still be read rightly. In the rows for whole files, lines counts
// files.
struct Count {
    long lines = 0;
    long misread = 0;
    long validUtf8 = 0; // Windows-1250 lines that are valid UTF-8 by chance
    QStringList examples;

    void Add(bool wrong, const QString& example)
    {
        ++lines;
        if (wrong) {
            ++misread;
            // The first six misread texts are enough for a row; the rest are counted but not kept,
            // as a word list can yield a great many.
            if (examples.size() < 6)
                examples << example;
        }
    }
    void Print(const QString& what) const
    {
        // The padding is done on the QString, which counts characters. A printf width would count
        // bytes, and names with … or „ “ in them would shift the columns. A row without lines
        // prints 0 % and does not divide by zero.
        std::printf("%s %8ld lines  %6ld misread  %8.4f %%", qPrintable(what.leftJustified(42)), lines, misread,
                    lines ? 100.0 * double(misread) / double(lines) : 0.0);
        if (validUtf8)
            std::printf("  (%ld valid UTF-8 by chance)", validUtf8);
        if (!examples.isEmpty())
            std::printf("  e.g. %s", qPrintable(examples.join(QStringLiteral(", "))));
        std::printf("\n");
    }
};

// Reading UTF-8 as Windows-1250 would turn each byte beyond ASCII into a character of two or three
// bytes, so equal bytes mean the text was kept as UTF-8. "é" is C3 A9; taken for Windows-1250 it
// would become "Ă©", four bytes.
bool ReadAsItIs(const QString& text)
{
    const std::string utf8 = text.toStdString();
    return rtl::AnsiToUtf8(utf8) == utf8;
}

void MeasureWordLists()
{
    std::printf("Windows-1250 words, read as UTF-8 text where they should not be (only words "
                "with a letter beyond ASCII)\n");
    const QList<QPair<const char*, QString>> lists = {
        {"Czech", QStringLiteral("cs_CZ")}, {"Slovak", QStringLiteral("sk_SK")},
        {"Polish", QStringLiteral("pl_PL")}, {"Hungarian", QStringLiteral("hu_HU")}};
    // Lambdas that capture nothing convert to plain function pointers, so they can share the list
    // with Capitalised.
    const QList<QPair<const char*, QString (*)(const QString&)>> forms = {
        {"lower case", [](const QString& w) { return w.toLower(); }},
        {"UPPER CASE", [](const QString& w) { return w.toUpper(); }},
        {"Capitalised", Capitalised}};
    // The marks matter because Windows-1250 stores them as single bytes that UTF-8 uses to
    // continue a character. "NÍ…" is 4E CD 85 there, and CD 85 is also a valid two-byte sequence,
    // while "NÍ" alone ends in a lone CD and is not valid.
    const QList<QPair<const char*, QString>> settings = {
        {"alone", QStringLiteral("%1")}, {"with …", QStringLiteral("%1…")},
        {"in „ “", QStringLiteral("„%1“")}};
    Count allCp1250;
    Count allUtf8;
    for (const auto& [language, file] : lists) {
        const std::optional<QStringList> words = HunspellWords(file);
        if (!words) {
            std::printf("%s skipped: /usr/share/hunspell/%s.dic missing (apt-get install "
                        "hunspell-%s)\n",
                        qPrintable(QString::fromLatin1(language).leftJustified(42)), qPrintable(file),
                        qPrintable(file.left(2)));
            continue;
        }
        for (const auto& [formName, form] : forms) {
            // Three forms in three settings give nine pairs of rows for a language, each with
            // tallies of its own.
            for (const auto& [settingName, setting] : settings) {
                Count cp1250;
                Count utf8;
                for (const QString& word : *words) {
                    const QString line = setting.arg(form(word));
                    // The word is tested without its setting: the ellipsis or the quotes would
                    // make any line pass as one beyond ASCII.
                    if (IsAscii(form(word)))
                        continue;
                    // The line as a Windows-1250 subtitle file would hold it, which is what the
                    // rule gets to see.
                    const std::optional<std::string> bytes =
                        Convert(line.toStdString(), "UTF-8", "WINDOWS-1250");
                    if (!bytes)
                        continue; // a letter Windows-1250 has not
                    // A right reading gives back the very line the bytes were made from. A wrong
                    // one goes into the examples beside the line, so that the row shows what
                    // became of it.
                    const QString read = QString::fromStdString(rtl::AnsiToUtf8(*bytes));
                    cp1250.Add(read != line, line + QStringLiteral(" → ") + read);
                    // fromUtf8 puts U+FFFD in place of invalid bytes, so the bytes survive the way
                    // there and back just when they are valid UTF-8. "kůň" is 6B F9 F2 in
                    // Windows-1250 and comes back changed.
                    if (QString::fromUtf8(QByteArray::fromStdString(*bytes)).toUtf8().toStdString() == *bytes)
                        ++cp1250.validUtf8;
                    // Words that Windows-1250 cannot hold have already been passed over, so both
                    // tallies count the same lines and their shares can be compared.
                    utf8.Add(!ReadAsItIs(line), line);
                }
                // settingName is left to convert as UTF-8, because QLatin1String would break its …
                // and „ “ into single bytes. The other two names are plain ASCII.
                const QString name = QStringLiteral("%1, %2, %3").arg(QLatin1String(language),
                    QLatin1String(formName), settingName);
                cp1250.Print(QStringLiteral("  1250 ") + name);
                utf8.Print(QStringLiteral("  UTF-8 ") + name);
                // The totals take over the two numbers alone, so their rows print without examples
                // and without the count of chance UTF-8.
                allCp1250.lines += cp1250.lines;
                allCp1250.misread += cp1250.misread;
                allUtf8.lines += utf8.lines;
                allUtf8.misread += utf8.misread;
            }
        }
    }
    allCp1250.Print(QStringLiteral("all Windows-1250 words"));
    allUtf8.Print(QStringLiteral("all the same words in UTF-8"));
}

void MeasureSentences()
{
    std::printf("\nUTF-8 lines, read as Windows-1250 where they should not be: each sentence, "
                "its capitals, its decomposed form, and each of its words in those forms\n");
    Count all;
    for (const Language& language : kSentences) {
        Count count;
        for (const char* sentence : language.sentences) {
            const QString text = QString::fromUtf8(sentence);
            QStringList lines;
            // In a script without capitals toUpper changes nothing, and the second round merely
            // repeats the first until the duplicates are removed.
            for (const QString& line : QStringList{text, text.toUpper()}) {
                // The decomposed form spells the same text with other bytes: "é" is C3 A9
                // composed, and 65 CC 81 as a letter with a combining accent.
                lines << line << line.normalized(QString::NormalizationForm_D);
                for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    lines << word << Capitalised(word) << word.normalized(QString::NormalizationForm_D);
            }
            // Without this, scripts without case would weigh more than others. "大家好。" has no
            // spaces, capitals or marks to split off, so its ten entries, five in each round,
            // shrink to one.
            lines.removeDuplicates();
            for (const QString& line : lines)
                if (!IsAscii(line))
                    count.Add(!ReadAsItIs(line), line);
        }
        count.Print(QStringLiteral("  ") + QString::fromUtf8(language.name));
        all.lines += count.lines;
        all.misread += count.misread;
    }
    all.Print(QStringLiteral("all UTF-8 sentences"));
}

// A missing word list is said once.
std::optional<QStringList> WordsOrSaid(const char* language, const QString& file)
{
    // Returns the words as HunspellWords found them; the caller has only to skip its case when
    // there are none.
    std::optional<QStringList> words = HunspellWords(file);
    if (!words)
        std::printf("%s skipped: /usr/share/hunspell/%s.dic missing (apt-get install hunspell-%s)\n",
                    qPrintable(QString::fromLatin1(language).leftJustified(42)), qPrintable(file),
                    qPrintable(file.left(2)));
    return words;
}

void MeasureSubtitleFiles()
{
    std::printf("\nSubtitle files of six words a line drawn from the word lists, read as a whole file's "
                "text: misread files, then the same read as Windows-1250 throughout\n");
    // One language in one code page. A language may come more than once with the same list, as
    // Czech does for Windows-1250 and ISO-8859-2.
    struct Case {
        const char* language;
        QString list;
        const char* codePage;
    };
    const std::vector<Case> cases = {{"Czech", QStringLiteral("cs_CZ"), "WINDOWS-1250"},
        {"Czech", QStringLiteral("cs_CZ"), "ISO-8859-2"}, {"Slovak", QStringLiteral("sk_SK"), "WINDOWS-1250"},
        {"Polish", QStringLiteral("pl_PL"), "WINDOWS-1250"}, {"Polish", QStringLiteral("pl_PL"), "ISO-8859-2"},
        {"Hungarian", QStringLiteral("hu_HU"), "WINDOWS-1250"}, {"French", QStringLiteral("fr_FR"), "WINDOWS-1252"},
        {"German", QStringLiteral("de_DE"), "WINDOWS-1252"}, {"Spanish", QStringLiteral("es_ES"), "WINDOWS-1252"},
        {"Russian", QStringLiteral("ru_RU"), "WINDOWS-1251"}, {"Lithuanian", QStringLiteral("lt_LT"), "WINDOWS-1257"}};
    for (const Case& c : cases) {
        const std::optional<QStringList> words = WordsOrSaid(c.language, c.list);
        // An empty list must stop here too: the distribution below would get the range 0 to -1,
        // which it does not allow.
        if (!words || words->isEmpty())
            continue;
        // The fixed seed makes runs comparable. It starts afresh for each case, and the draws do
        // not depend on the code page, so both Czech cases are built from the same texts.
        std::mt19937 draw(1250);
        std::uniform_int_distribution<qsizetype> pick(0, words->size() - 1);
        for (const int lines : {1, 10, 100}) {
            Count read;
            Count asCp1250;
            // Files of a hundred lines are fewer because each needs 600 words drawn and converted;
            // 50 of them are still 5,000 lines.
            for (int file = 0; file < (lines == 100 ? 50 : 300); ++file) {
                QString text;
                for (int line = 0; line < lines; ++line) {
                    QStringList six;
                    for (int word = 0; word < 6; ++word)
                        six << (*words)[pick(draw)];
                    text += six.join(QLatin1Char(' ')) + QStringLiteral("\r\n");
                }
                // The file is converted whole, so a single letter that the code page lacks drops
                // all of it, and fewer than 300 or 50 files may be counted.
                const std::optional<std::string> bytes = Convert(text.toStdString(), "UTF-8", c.codePage);
                if (!bytes || IsAscii(text))
                    continue; // a letter the code page has not, or nothing beyond ASCII
                // One wrong character anywhere makes the file count as misread, and the line ends
                // must come through as well.
                const QString decoded = QString::fromStdString(cues::Utf8Text(*bytes));
                // The start of the text is enough to recognise it; trimmed takes off a line end
                // that would break the printed row.
                read.Add(decoded != text, decoded.left(60).trimmed());
                // The yardstick: the same bytes taken for Windows-1250 whatever they are. A byte
                // with no character there makes the conversion fail, and that counts as misread.
                const std::optional<std::string> cp1250 = Convert(*bytes, "WINDOWS-1250", "UTF-8");
                asCp1250.Add(!cp1250 || QString::fromStdString(*cp1250) != text, QString());
            }
            // The first arg fills %1 and %2 together, which leaves %3 for the number of lines.
            const QString name = QStringLiteral("  %1 in %2, %3 line(s)")
                                     .arg(QLatin1String(c.language), QLatin1String(c.codePage))
                                     .arg(lines);
            read.Print(name);
            // Printed here and not by Print, as this tally was given empty examples that would
            // show as a string of commas.
            std::printf("%s %8ld lines  %6ld misread  %8.4f %%\n", qPrintable(QStringLiteral("    as Windows-1250").leftJustified(42)),
                        asCp1250.lines, asCp1250.misread,
                        asCp1250.lines ? 100.0 * double(asCp1250.misread) / double(asCp1250.lines) : 0.0);
        }
    }
}

} // namespace

// The three measurements share no state and could run in any order. Missing word lists do not
// change the exit code.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    MeasureWordLists();
    MeasureSentences();
    MeasureSubtitleFiles();
    return 0;
}
