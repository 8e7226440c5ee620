// km730s-panel: the KM730S control panel.
#include "app/CPanelApp.h"

int main(int argc, char** argv) {
  km730s::CPanelApp app(argc, argv);
  return app.Run();
}
