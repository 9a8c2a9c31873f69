// The module's calls into the page (emcc --js-library). The page itself is
// page.js, reached as Module.qvlPage. The three calls that hand the tab
// back to the browser go through Asyncify: a wait resumes the program
// where it stood; a switch or an end drops its stack for good.
mergeInto(LibraryManager.library, {
  qvl_page_wait__deps: ['$Asyncify'],
  qvl_page_wait: function (milliseconds, untilFrame) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.qvlPage.sleep(milliseconds, untilFrame !== 0, wakeUp);
    });
  },
  qvl_page_switch__deps: ['$Asyncify'],
  qvl_page_switch: function () {
    return Asyncify.handleSleep(function () {
      Module.qvlPage.dropStack(null);
    });
  },
  qvl_page_ended__deps: ['$Asyncify'],
  qvl_page_ended: function (code) {
    return Asyncify.handleSleep(function () {
      Module.qvlPage.dropStack(code);
    });
  },
  qvl_page_show: function (rgba, width, height) {
    Module.qvlPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  qvl_page_changed: function () {
    Module.qvlPage.changed();
  },
  qvl_page_bell: function (hertz, seconds) {
    Module.qvlPage.bell(hertz, seconds);
  },
  qvl_page_snap: function (name) {
    Module.qvlPage.snap(UTF8ToString(name));
  },
  qvl_page_title: function (title) {
    document.title = UTF8ToString(title);
  },
  qvl_page_file_changed: function (name) {
    Module.qvlPage.fileChanged(UTF8ToString(name));
  },
});
