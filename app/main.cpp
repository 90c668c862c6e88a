/*
 * Passes the program's arguments to the desktop application with its default engines.
 */
#include "app/desktop_app.hpp"

int main(int argc, char** argv) { return brennholt::app::desktop_main(argc, argv); }
