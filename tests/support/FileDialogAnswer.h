// Answering the file-open dialog as a user does, while the handler that opened it waits.
#pragma once

#include <QFileDialog>

#include <functional>
#include <string>

// Answers the file-open dialog that the next handler opens, once it is the active window; again
// on the next poll if the dialog ignored the answer.
void AnswerFileDialog(std::function<void(QFileDialog&)> answer);

// Types the full name into the dialog's name field, which must have the focus, and presses
// Return.
void TypeFileName(QFileDialog& dialog, const std::string& path);

// Presses Return on the name the dialog offers, as a user who takes it, and gives that name
// with the dialog's folder; empty, with the dialog cancelled, when the name field has no focus.
std::string AcceptOfferedName(QFileDialog& dialog);
