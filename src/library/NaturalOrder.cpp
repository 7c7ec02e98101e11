#include "library/NaturalOrder.h"

#include <QCollator>
#include <QList>

namespace {

// A name cut into runs of text and numbers.
struct Piece {
    bool isNumber = false;
    QString text;
    // The value of a number; digits beyond this range compare by length.
    double value = 0;
};

int digitValue(QChar c)
{
    switch (c.unicode()) {
    case u'零':
    case u'〇':
        return 0;
    case u'一':
        return 1;
    case u'二':
    case u'两':
        return 2;
    case u'三':
        return 3;
    case u'四':
        return 4;
    case u'五':
        return 5;
    case u'六':
        return 6;
    case u'七':
        return 7;
    case u'八':
        return 8;
    case u'九':
        return 9;
    default:
        return -1;
    }
}

int unitValue(QChar c)
{
    switch (c.unicode()) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    default:
        return 0;
    }
}

bool isChineseNumeral(QChar c)
{
    return digitValue(c) >= 0 || unitValue(c) > 0;
}

// The value of a run of Chinese numerals: 十 is 10, 十二 12, 二十 20,
// 一百零五 105, 两千 2000; a run of bare digits (二〇二四) reads digit by digit.
double chineseValue(const QString &run)
{
    bool hasUnit = false;
    for (QChar c : run)
        hasUnit = hasUnit || unitValue(c) > 0;
    double total = 0;
    if (!hasUnit) {
        for (QChar c : run)
            total = total * 10 + digitValue(c);
        return total;
    }
    int digit = -1;
    for (QChar c : run) {
        const int unit = unitValue(c);
        if (unit > 0) {
            total += (digit < 0 ? 1 : digit) * unit;
            digit = -1;
        } else {
            digit = digitValue(c);
        }
    }
    if (digit > 0)
        total += digit;
    return total;
}

QList<Piece> cut(const QString &name)
{
    QList<Piece> pieces;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype start = i;
        Piece piece;
        if (name[i].isDigit() && name[i].unicode() < 128) {
            while (i < name.size() && name[i].isDigit() && name[i].unicode() < 128)
                ++i;
            piece.isNumber = true;
            piece.text = name.mid(start, i - start);
            piece.value = piece.text.toDouble();
        } else if (isChineseNumeral(name[i])) {
            while (i < name.size() && isChineseNumeral(name[i]))
                ++i;
            piece.isNumber = true;
            piece.text = name.mid(start, i - start);
            piece.value = chineseValue(piece.text);
        } else {
            while (i < name.size() && !(name[i].isDigit() && name[i].unicode() < 128) && !isChineseNumeral(name[i]))
                ++i;
            piece.text = name.mid(start, i - start);
        }
        pieces.append(piece);
    }
    return pieces;
}

const QCollator &chineseCollator()
{
    // One collator per thread: QCollator is not safe to share between threads.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

bool isDigits(const Piece &p)
{
    return p.text[0].unicode() < 128;
}

// Two runs of digits compare exactly, however long; a Chinese numeral by
// its value.
int compareNumbers(const Piece &l, const Piece &r)
{
    if (isDigits(l) && isDigits(r)) {
        qsizetype i = 0;
        while (i + 1 < l.text.size() && l.text[i] == u'0')
            ++i;
        qsizetype j = 0;
        while (j + 1 < r.text.size() && r.text[j] == u'0')
            ++j;
        const QStringView left = QStringView(l.text).mid(i);
        const QStringView right = QStringView(r.text).mid(j);
        if (left.size() != right.size())
            return left.size() < right.size() ? -1 : 1;
        return left.compare(right);
    }
    if (l.value != r.value)
        return l.value < r.value ? -1 : 1;
    return 0;
}

} // namespace

int NaturalCompare(const QString &a, const QString &b)
{
    const QList<Piece> left = cut(a);
    const QList<Piece> right = cut(b);
    const QCollator &collator = chineseCollator();
    for (qsizetype i = 0; i < left.size() && i < right.size(); ++i) {
        const Piece &l = left[i];
        const Piece &r = right[i];
        if (l.isNumber && r.isNumber) {
            const int order = compareNumbers(l, r);
            if (order != 0)
                return order;
            continue;
        }
        // A number before text: "第2集" before "第集".
        if (l.isNumber != r.isNumber)
            return l.isNumber ? -1 : 1;
        const int order = collator.compare(l.text, r.text);
        if (order != 0)
            return order;
    }
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    // Equal by value (02 and 2, 二 and 2): the plain texts decide, so that
    // the order is total and stable between runs.
    const int order = collator.compare(a, b);
    if (order != 0)
        return order;
    return QString::compare(a, b);
}

bool NaturalLess(const QString &a, const QString &b)
{
    return NaturalCompare(a, b) < 0;
}

QString NumberlessShape(const QString &name)
{
    QString shape;
    for (const Piece &piece : cut(name))
        shape += piece.isNumber ? QStringLiteral("\x01") : piece.text;
    return shape;
}
