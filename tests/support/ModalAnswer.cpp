#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

ModalAnswer::ModalAnswer(Match match, Act act, int timeoutMs)
    : m_match(std::move(match)), m_act(std::move(act)), m_timer(new QTimer(this)), m_triesLeft(timeoutMs / 10)
{
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalAnswer::poll);
    m_timer->start();
}

void ModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && m_match(modal)) {
        // act may open nested loops of its own: stop polling first.
        m_timer->stop();
        m_answered = true;
        m_act(modal);
        return;
    }
    if (--m_triesLeft <= 0) {
        m_timer->stop();
        // Never leave a test blocked in a modal loop: close what is open so
        // the routine returns and the test can report the failure.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    }
}

bool modalIsOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

bool typeIntoFileDialog(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(path);
    static_cast<QDialog *>(dialog)->accept();
    return true;
}
