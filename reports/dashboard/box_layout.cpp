/*
 * Turns an expert's named text variables into a layout, and the layout into rectangles.
 * ReadBoxLayout comes first: it reads element 0 of the variables and bounds the counts, and the
 * other functions take its result. ReadBoxContent then reads one box's own element, and the place
 * functions are plain arithmetic on the layout. No state is kept here, so a window can call them
 * again at each resize.
 */
#include "reports/dashboard/box_layout.h"

#include <algorithm>

namespace zentra::dashboard {

namespace {

// Spaces around the number are allowed, but the rest must be a whole number that fits an int: " 12
// " gives 12, while "12.5" and an empty text give 0. Negative numbers pass through.
int wholeOf(const AnswerVariable& answer, const char* name)
{
    bool ok = false;
    const int value = answer(QString::fromLatin1(name), 0).trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

BoxLayout ReadBoxLayout(const AnswerVariable& answer, const Translate& translate)
{
    BoxLayout l;
    l.caption = translate(answer(QStringLiteral("caption"), 0));
    l.count = std::max(wholeOf(answer, "box_count"), 0);
    if (l.count > kMaxBoxes) {
        // The message is built before the count is cut, so it can name both: for 6000 boxes it
        // says 6000 and 5000.
        l.refusal = QStringLiteral("The dashboard has %1 boxes; the first %2 are shown").arg(l.count).arg(kMaxBoxes);
        l.count = kMaxBoxes;
    }
    l.margin = wholeOf(answer, "box_margin");
    l.width = wholeOf(answer, "box_width");
    l.height = wholeOf(answer, "box_height");
    l.captionHeight = wholeOf(answer, "caption_height");
    l.fieldCount = std::clamp(wholeOf(answer, "field_count"), 0, kMaxBoxFields);
    l.fieldLeft = wholeOf(answer, "field_left");
    l.fieldTop = wholeOf(answer, "field_top");
    l.fieldWidth = wholeOf(answer, "field_width");
    l.fieldHeight = wholeOf(answer, "field_height");
    l.imageCount = std::clamp(wholeOf(answer, "image_count"), 0, kMaxBoxImages);
    l.imageLeft = wholeOf(answer, "image_left");
    l.imageTop = wholeOf(answer, "image_top");
    l.imageWidth = wholeOf(answer, "image_width");
    l.imageHeight = wholeOf(answer, "image_height");
    l.buttonCount = std::clamp(wholeOf(answer, "button_count"), 0, kMaxBoxButtons);
    l.buttonLeft = wholeOf(answer, "button_left");
    l.buttonTop = wholeOf(answer, "button_top");
    l.buttonWidth = wholeOf(answer, "button_width");
    l.buttonHeight = wholeOf(answer, "button_height");
    // All names are read whatever the counts say, so these lists have a fixed length and an
    // entry's position is its number less one.
    for (int k = 1; k <= kMaxBoxImages; ++k)
        l.imageNames << answer(QStringLiteral("image_name%1").arg(k), 0);
    for (int k = 1; k <= kMaxBoxButtons; ++k) {
        l.buttonScripts << answer(QStringLiteral("button_onclick%1").arg(k), 0);
        l.buttonCaptions << translate(answer(QStringLiteral("button_caption%1").arg(k), 0));
        l.buttonHints << translate(answer(QStringLiteral("button_hint%1").arg(k), 0));
    }
    // Compared as exact text, without the trimming that wholeOf does: " 1" or "true" leaves the
    // row off.
    l.letterRow = answer(QStringLiteral("letter_row_flag"), 0) == u"1";
    return l;
}

BoxContent ReadBoxContent(const AnswerVariable& answer, const BoxLayout& layout, int box)
{
    BoxContent c;
    c.caption = answer(QStringLiteral("caption"), box);
    c.value = answer(QStringLiteral("uvalue"), box);
    for (int k = 1; k <= layout.fieldCount; ++k)
        c.fields << answer(QStringLiteral("field%1").arg(k), box);
    return c;
}

int BoxColumns(const BoxLayout& layout, int windowWidth)
{
    // Keeps a missing width, read as 0, from dividing by zero.
    if (layout.width <= 0)
        return 1;
    // At least 1 also because BoxPlace divides by the result.
    return std::max(windowWidth / layout.width, 1);
}

QRect BoxPlace(const BoxLayout& layout, int index, int windowWidth)
{
    // Boxes fill row by row. With width 250, height 120, margin 10 and a window of 792 there are 3
    // columns, so index 4 is row 1, column 1: left 10 + 260 = 270, top 10 + 130 = 140.
    const int columns = BoxColumns(layout, windowWidth);
    const int row = index / columns;
    const int column = index % columns;
    return QRect(layout.margin + column * (layout.width + layout.margin),
                 layout.margin + row * (layout.height + layout.margin), std::max(layout.width, 0),
                 std::max(layout.height, 0));
}

QRect FieldPlace(const BoxLayout& layout, int k)
{
    // Fields stack downwards without gaps: from top 30 with height 18, the third starts at 30 + 2
    // * 18 = 66.
    return QRect(layout.fieldLeft, layout.fieldTop + (k - 1) * layout.fieldHeight, layout.fieldWidth,
                 layout.fieldHeight);
}

QRect ImagePlace(const BoxLayout& layout, int k)
{
    // Pictures run left to right, edge to edge: from left 10 with width 80, the third starts at
    // 170. Buttons follow the same rule.
    return QRect(layout.imageLeft + (k - 1) * layout.imageWidth, layout.imageTop, layout.imageWidth,
                 layout.imageHeight);
}

QRect ButtonPlace(const BoxLayout& layout, int k)
{
    return QRect(layout.buttonLeft + (k - 1) * layout.buttonWidth, layout.buttonTop, layout.buttonWidth,
                 layout.buttonHeight);
}

QStringList BoxLetters(bool greek)
{
    QStringList letters;
    if (greek) {
        // Alpha to Omega; U+03A2 is no letter (the final sigma has no capital).
        for (char16_t c = u'\u0391'; c <= u'\u03A9'; ++c)
            if (c != u'\u03A2')
                letters << QString(QChar(c));
    } else {
        // The whole alphabet: a box whose caption starts with Z is reached like any other.
        for (char c = 'A'; c <= 'Z'; ++c)
            letters << QString(QChar(c));
    }
    return letters;
}

}  // namespace zentra::dashboard
