// The page server alone, for bench/server: serves FOLDER on 127.0.0.1:PORT,
// prints the port once it serves, and stops when its standard input ends,
// printing how long the stop took ("stop_ms <figure>") on standard error.
//   ui_server_host FOLDER PORT
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "server/local_ui_server.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ui_server_host FOLDER PORT\n";
    return 2;
  }
  tickwell::LocalUiServer server(argv[1], "127.0.0.1", std::stoi(argv[2]));
  server.start();
  std::cout << server.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  const auto start = std::chrono::steady_clock::now();
  server.stop();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "stop_ms %.1f\n", took.count());
  return 0;
}
