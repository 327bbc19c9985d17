#include "app/httpfetch.h"

#include "app/mainwindow.h"

#include <stdexcept>

HttpFetch::HttpFetch(TForm1 *form) : QObject(form), m_form(form) {}

void HttpFetch::BitBtn4Click() {
    // The HTTP client lands with its own change; until then a fetch fails like a failed Get.
    throw std::runtime_error("HTTP client not available");
}

void HttpFetch::SpeedButton1Click() {}
