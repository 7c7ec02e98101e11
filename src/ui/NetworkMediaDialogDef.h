// NetworkMediaDialog: the dialog for typing the address of a media item or
// browsing for a file, built from its definition in NetworkMediaDialogDef.cpp.
// Its units are members named by their names; each unit's objectName is the
// same name.
#pragma once

#include <QDialog>
#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;

class NetworkMediaDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog's events that the definition binds to handlers.
    enum class Event { AddressChanged, OkClicked, BrowseClicked, CancelClicked };
    using Handler = std::function<void(NetworkMediaDialog *dialog)>;
    using Handlers = std::map<Event, Handler>;

    // Creates the dialog and its units over owner and binds their events to
    // the handlers given; an event without a handler does nothing.
    NetworkMediaDialog(QWidget *owner, Handlers handlers);

    // Units, in the order of the definition.
    QPushButton *按钮_浏览 = nullptr;
    QLabel *标签3 = nullptr;
    QPushButton *按钮_取消 = nullptr;
    QPushButton *按钮_确定 = nullptr;
    QLineEdit *地址编辑框 = nullptr;
    QLabel *标签2 = nullptr;
    QLabel *标签1 = nullptr;

private:
    void createUnits();
    void bindEvents();
    void run(Event event);

    Handlers m_handlers;
};
