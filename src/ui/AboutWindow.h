// AboutWindow: the about window, built from the definition in
// AboutWindowDef.cpp. Its whole content is one animated picture in the
// picture box 图片框1.
#pragma once

#include <QDialog>

class QLabel;
class QMovie;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // Modal when shown. Without an owner it opens at its stored position;
    // with one it is kept above the owner and opens centred on it.
    explicit AboutWindow(QWidget *owner = nullptr);

    QLabel *图片框1 = nullptr;
    // The about picture as it plays in the box.
    QMovie *picture() const { return m_picture; }

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void fitOuterSize();

    QMovie *m_picture = nullptr;
};
