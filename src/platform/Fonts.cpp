#include "platform/Fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    // 宋体 (SimSun) is a Song face: the Noto Serif CJK family is the closest
    // installed one; the sans family and WenQuanYi are fall-backs.
    const QStringList song = {
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
}
