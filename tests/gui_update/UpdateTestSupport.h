#pragma once
// A simulator, an image file and an update dialog whose file dialog and
// message boxes are answered by the test.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "update/CUpdateDlg.h"

namespace km730s::test {

// A transfer waits about 5 s of silence after the start reply; a failing
// block waits 6 s for its reply.
constexpr int kTransferDeadlineMs = 90000;

struct Message {
  QString title;
  QString text;
};

inline std::vector<uint8_t> TestImage(std::size_t bytes) {
  std::vector<uint8_t> image(bytes);
  for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
  return image;
}

class UpdateRig {
 public:
  // Local address 127.0.n.1, simulator on 127.0.n.2, both on `port`.
  UpdateRig(int subnet, uint16_t port, SimulatorOptions simOptions = {}) : port_(port) {
    local_ = Ipv4{127, 0, static_cast<uint8_t>(subnet), 1};
    receiver_ = "127.0." + std::to_string(subnet) + ".2";
    SetLocalAddressOverride(local_);
    simOptions.address = receiver_;
    simOptions.port = port;
    simOptions.noReports = true;
    sim = std::make_unique<Simulator>(simOptions);
  }

  bool StartSim() { return sim->Start(); }

  // Writes the image to a ".bin" file and returns its path.
  QString WriteImage(const std::vector<uint8_t>& image) {
    const QString path = dir_.filePath("image.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    return path;
  }

  std::unique_ptr<CUpdateDlg> MakeDialog(const QString& imagePath) {
    UpdateDlgSetup setup;
    setup.receiverAddress = QString::fromStdString(receiver_);
    setup.port = port_;
    setup.hooks.message = [this](QWidget*, const QString& title, const QString& text) {
      messages.push_back({title, text});
    };
    setup.openImageName = [this, imagePath](QWidget*) {
      ++fileDialogs;
      return imagePath;
    };
    return std::make_unique<CUpdateDlg>(setup);
  }

  Ipv4 Local() const { return local_; }
  uint16_t Port() const { return port_; }

  std::unique_ptr<Simulator> sim;
  std::vector<Message> messages;
  int fileDialogs = 0;

 private:
  QTemporaryDir dir_;
  Ipv4 local_{};
  std::string receiver_;
  uint16_t port_;
};

}  // namespace km730s::test
