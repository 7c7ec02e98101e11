// The order of file names as people read them: numbers inside names compared
// by their value, whether written in digits (第2集 before 第10集) or in
// Chinese numerals (第二集 before 第十集), the rest by the collation of the
// Chinese locale.
#pragma once

#include <QString>
#include <QStringList>

// Negative, zero or positive as a sorts before, with or after b.
int NaturalCompare(const QString &a, const QString &b);

// True when a sorts before b; for std::sort and std::stable_sort.
bool NaturalLess(const QString &a, const QString &b);

// The names with every number (digits or Chinese numerals) replaced by one
// placeholder: two names with the same shape differ only in their numbers.
QString NumberlessShape(const QString &name);
