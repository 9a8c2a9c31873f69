// Inside the module (emcc --post-js): what the page needs of its insides.
// Entering a program on a fresh stack: the Asyncify data of a stack that
// was dropped (a start in place, an end) is freed and the stack pointer
// put back where the page's first entry found it.
Module['qvlStackBase'] = function () {
  return stackSave();
};
Module['qvlForgetStack'] = function (base) {
  if (Asyncify.currData) {
    _free(Asyncify.currData);
    Asyncify.currData = null;
  }
  stackRestore(base);
};
Module['qvlFS'] = FS;
