// Answers a modal window (message box, file dialog, dialog) that a routine
// under test opens: polls the event loop for the active modal widget and,
// once it matches, runs act on it (act records what it sees and closes it).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

class ModalAnswer : public QObject {
    Q_OBJECT
public:
    using Match = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;

    // Starts polling at once; gives up after timeoutMs, then rejects any modal
    // dialog still open so that the test does not hang.
    ModalAnswer(Match match, Act act, int timeoutMs = 10000);

    // Whether act has run.
    bool answered() const { return m_answered; }

    // Matches a modal of class T (by qobject_cast), optionally by objectName.
    template <typename T> static Match ofType(const QString &objectName = QString())
    {
        return [objectName](QWidget *w) {
            return qobject_cast<T *>(w) && (objectName.isEmpty() || w->objectName() == objectName);
        };
    }

private:
    void poll();

    Match m_match;
    Act m_act;
    QTimer *m_timer;
    int m_triesLeft;
    bool m_answered = false;
};

// True when a modal widget is active (something is waiting for the user).
bool modalIsOpen();

class QFileDialog;

// Types path whole into the file dialog's name field and confirms, as a user
// does. (QFileDialog::selectFile() leaves that field alone while it has the
// focus, so a choice made through it can be lost.) False when the dialog has
// no name field.
bool typeIntoFileDialog(QFileDialog *dialog, const QString &path);
