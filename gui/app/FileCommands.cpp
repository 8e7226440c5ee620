// "OpenFile" and "SaveFile" of the System menu.
#include "app/CPanelDlg.h"
#include "app/LocalFileName.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"

namespace km730s {

void CPanelDlg::OnSaveFile() {
  const QString path = hooks_.saveFileName(this);
  if (path.isEmpty()) return;
  // The file holds the link's bookkeeping as it is now.
  if (link_) link_->FillLinkState(model_.link);
  std::string error;
  if (!SaveFile(model_, LocalFileName(path), &error)) {
    hooks_.message(this, windowTitle(), QString::fromStdString(error));
  }
}

void CPanelDlg::OnOpenFile() {
  const QString path = hooks_.openFileName(this);
  if (path.isEmpty()) return;
  if (link_) link_->FillLinkState(model_.link);
  BeginStep(EditAction::kOpenFile, 0);
  std::string error;
  if (!OpenFile(model_, LocalFileName(path), &error)) {
    EndStep();  // kept only if the file changed something before it failed
    hooks_.message(this, windowTitle(), QString::fromStdString(error));
    return;
  }
  // A damaged file's values would otherwise reach the controls and the receiver.
  ClampToFieldRanges(model_);
  ShowPreset(SlotToShowAfterOpen(model_));
  ApplyPreset(shownPreset_);
  SetChannelControlsFromModel();
  // Everything goes to the receiver, both channels whatever the view.
  Send(FileLoadSequence(model_));
  EndStep();
}

}  // namespace km730s
