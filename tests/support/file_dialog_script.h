// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the program's file dialogs and records the folders it would open, for the life of the
// object, instead of showing anything. An ask with no answer queued is cancelled.
#include <QString>

#include <deque>
#include <utility>
#include <vector>

#include "utils/file_dialogs.h"

class TFileDialogScript {
 public:
  TFileDialogScript() {
    SetSaveFileNameFunc([this](const TSaveFileRequest& request) {
      Asked.push_back(request);
      if (FAnswers.empty()) return TSaveFileAnswer();
      TSaveFileAnswer answer = std::move(FAnswers.front());
      FAnswers.pop_front();
      return answer;
    });
    SetFolderOpenerFunc([this](const QString& folder) {
      OpenedFolders.push_back(folder);
      return true;
    });
  }
  ~TFileDialogScript() {
    SetSaveFileNameFunc(nullptr);
    SetFolderOpenerFunc(nullptr);
  }
  TFileDialogScript(const TFileDialogScript&) = delete;
  TFileDialogScript& operator=(const TFileDialogScript&) = delete;

  // The answer to the next save dialog: a path (empty: cancel) and the filter picked.
  void AnswerSave(const QString& path, int filter = 0) { FAnswers.push_back({path, filter}); }

  std::vector<TSaveFileRequest> Asked;
  std::vector<QString> OpenedFolders;

 private:
  std::deque<TSaveFileAnswer> FAnswers;
};
