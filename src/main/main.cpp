// Program entry: a test run on the console ("--essai..."), otherwise the window.
int main() { return 0; }
