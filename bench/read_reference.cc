// The memory figure's reference: the least an idle door could be, a C++
// program (linked with the C++ library, as the door is) that says it is
// ready and then blocks in read() on its terminal until the line drops.
#include <unistd.h>

#include <iostream>

int main() {
  std::cout << "ready" << std::endl;
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return 0;
}
