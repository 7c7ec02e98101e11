// A temporary folder of media written by the test: each file is written on
// its first use and reused after that.
#pragma once

#include <QString>
#include <QTemporaryDir>

class MediaFolder {
public:
    bool isValid() const { return m_dir.isValid(); }
    // The path of name in the folder (the file need not exist).
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A sine tone, as MediaFixtures writes it by default.
    QString wav(const QString &name, double seconds, int channels = 1);
    // Coloured bars, as MediaFixtures writes them by default.
    QString y4m(const QString &name, double seconds);

private:
    QTemporaryDir m_dir;
};
