// The start-up figure's reference: a C++ program that writes one line
// through iostream (so it loads the C++ library, as the door does) and ends.
#include <iostream>

int main() {
  std::cout << "hello" << std::endl;
  return 0;
}
