#pragma once
// Answers the modal runs of a widget test: message boxes are recorded and answered with a chosen
// result, file dialogs get a file and a file type, the list chooser an entry.
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <functional>

#include "MessageForms.h"
#include "ModalRun.h"

class ModalAnswers {
public:
    ModalAnswers()
    {
        SetModalHook([this](QDialog& dialog) { answer(dialog); });
    }
    ~ModalAnswers() { SetModalHook({}); }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    QStringList messages;       // texts of the message boxes, lines joined by "\n"
    int messageResult = mrYes;  // the button pressed when the box has it, else its first button
    QString file;               // answer of the next file dialog (empty: cancel)
    QString nameFilter;         // the file type chosen in it
    QStringList offeredFilters;  // the file types the last file dialog offered
    QString offeredTitle;        // its title, the folder it started in and the name preset in it
    QString offeredFolder;
    QString offeredName;
    std::function<void(QDialog&)> other;  // any other dialog

private:
    void answer(QDialog& dialog)
    {
        if (auto* box = dynamic_cast<TMessageForm1*>(&dialog)) {
            messages << box->MessageLines().join(QLatin1Char('\n'));
            int index = 0;
            for (int i = 0; i < box->ButtonCount(); ++i)
                if (box->ButtonResult(i) == messageResult)
                    index = i;
            if (box->ButtonCount() > 0)
                box->Button(index)->click();
            return;
        }
        if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
            offeredFilters = files->nameFilters();
            offeredTitle = files->windowTitle();
            offeredFolder = files->directory().absolutePath();
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            offeredName = name ? name->text() : QString();
            if (file.isEmpty()) {
                files->reject();
                return;
            }
            if (!nameFilter.isEmpty())
                files->selectNameFilter(nameFilter);
            files->selectFile(file);
            static_cast<QDialog*>(files)->accept();  // QFileDialog::accept checks the name
            return;
        }
        if (other)
            other(dialog);
    }
};
