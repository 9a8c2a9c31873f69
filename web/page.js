// The page around the module: the canvas, the keyboard, the bell, full
// screen, the user's files kept in the browser (IndexedDB), export and
// import. The module (quillovant.js) calls in through Module.qvlPage
// (page_library.js); tests and benchmarks use window.qvl.
'use strict';

(function () {
  const WORK_DIR = '/qvl';
  const DB_NAME = 'quillovant';
  const STORE = 'files';
  const params = new URLSearchParams(location.search);

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  const escKey = document.getElementById('esc-key');
  const endedBox = document.getElementById('ended');

  // ---- Messages -----------------------------------------------------------
  function say(text) {
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').hidden = false;
  }
  document.getElementById('message-close').addEventListener('click', () => {
    document.getElementById('message').hidden = true;
    canvas.focus();
  });
  function status(text) {
    statusLine.textContent = text;
    statusLine.title = text;
  }

  // ---- The screen ----------------------------------------------------------
  // The canvas holds the screen's own pixels; CSS scales it, sharp, at 4:3
  // (as a VGA monitor showed every mode), as large as the space allows.
  let image = null;
  function fit() {
    const w = stage.clientWidth, h = stage.clientHeight;
    if (w <= 0 || h <= 0) return;
    let boxW = w, boxH = Math.floor(w * 3 / 4);
    if (boxH > h) { boxH = h; boxW = Math.floor(h * 4 / 3); }
    canvas.style.width = boxW + 'px';
    canvas.style.height = boxH + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', () => { fit(); fullScreenChanged(); });

  const frames = { drawn: 0, lastDrawnAt: 0 };
  const keyTimes = [];   // time stamps of keys not yet followed by a changed canvas
  const latencies = [];  // key to changed canvas, ms
  function show(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = null;
    }
    if (image === null) image = context.createImageData(width, height);
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    frames.drawn++;
    frames.lastDrawnAt = performance.now();
    for (const at of keyTimes) latencies.push(frames.lastDrawnAt - at);
    keyTimes.length = 0;
  }

  let frameAsked = false;
  let waiting = null;  // the program's sleep: {wakeUp, timer, untilFrame}
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(onFrame);
  }
  // The browser shows the canvas at most once a display frame, whatever
  // was put into it since the last: the picture is made when a frame
  // comes, and at once for a key, so that what the key changed is shown
  // at the very next frame.
  function onFrame() {
    frameAsked = false;
    if (running) Module._qvl_canvas_frame();
    if (waiting !== null && waiting.untilFrame) wake();
  }
  function drawForKey() {
    if (running) Module._qvl_canvas_frame();
  }

  // ---- The program's waits -------------------------------------------------
  function sleep(milliseconds, untilFrame, wakeUp) {
    waiting = { wakeUp: wakeUp, timer: null, untilFrame: untilFrame };
    if (milliseconds >= 0) waiting.timer = setTimeout(wake, milliseconds);
    if (untilFrame) askFrame();
  }
  function wake() {
    const w = waiting;
    if (w === null) return;
    waiting = null;
    if (w.timer !== null) clearTimeout(w.timer);
    w.wakeUp();
  }

  // ---- Running programs ----------------------------------------------------
  let running = false;
  let stackBase = 0;
  let runEnded = null;  // resolves the promise of the run in progress
  function enterNext() {
    running = true;
    endedBox.hidden = true;
    Module._qvl_enter_next();
  }
  // The running program's stack is left behind for good: a start in place
  // (code null) enters the next program, an end says so on the page.
  function dropStack(code) {
    setTimeout(() => {
      Module.qvlForgetStack(stackBase);
      waiting = null;
      if (code === null) { enterNext(); return; }
      running = false;
      document.getElementById('ended-text').textContent =
        code === 0 ? 'The program has ended.' : 'The program has ended (exit code ' + code + ').';
      endedBox.hidden = false;
      document.getElementById('again').focus();
      const done = runEnded;
      runEnded = null;
      if (done) done(code);
    }, 0);
  }
  function setting(name, value) { Module.ccall('qvl_page_setenv', null, ['string', 'string'], [name, String(value)]); }
  // Starts a program of the package with its command line and settings
  // (QVL_KEYS, QVL_SPEED, ...); the promise gives the exit code of the
  // program that ends the run.
  function run(file, tail, settings) {
    if (running) return Promise.reject(new Error('a program is running'));
    for (const [name, value] of Object.entries(settings || {})) setting(name, value);
    Module.ccall('qvl_page_choose', null, ['string', 'string'], [file, tail || '']);
    const ended = new Promise((resolve) => { runEnded = resolve; });
    setTimeout(enterNext, 0);
    return ended;
  }
  document.getElementById('again').addEventListener('click', () => {
    run('QVLMENU.EXE', '', {});
    canvas.focus();
  });

  // ---- The bell ------------------------------------------------------------
  let audio = null;
  let bellEnds = 0;
  function wakeAudio() {
    if (audio === null && window.AudioContext) {
      try { audio = new AudioContext(); } catch (e) { audio = null; }
    }
    if (audio !== null && audio.state === 'suspended') audio.resume();
  }
  function bell(hertz, seconds) {
    if (audio === null || audio.state !== 'running') return;
    const now = audio.currentTime;
    // Beeps in a burst do not pile up into a long queue: one waiting is enough.
    if (bellEnds - now > seconds) return;
    const at = Math.max(now, bellEnds);
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = hertz;
    gain.gain.value = 0.08;
    tone.connect(gain).connect(audio.destination);
    tone.start(at);
    tone.stop(at + seconds);
    bellEnds = at + seconds;
  }

  // ---- Keys ----------------------------------------------------------------
  function modifiers(e) {
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey && !altGr ? 2 : 0) | (e.altKey && !altGr ? 4 : 0) |
           (altGr ? 8 : 0) | (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
  }
  let keysSeen = 0;
  function typeKey(code, text, mods, timeStamp) {
    keysSeen++;
    if (!running) return false;
    const gave = Module.ccall('qvl_canvas_key', 'number', ['string', 'string', 'number'], [code, text, mods]);
    if (gave) {
      keyTimes.push(timeStamp);
      wake();
      drawForKey();
    }
    return gave !== 0;
  }
  document.addEventListener('keydown', (e) => {
    if (e.target && e.target.tagName === 'INPUT') return;
    // Sound may start only from a key or a click; after the key is handled.
    setTimeout(wakeAudio, 0);
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      toggleFullScreen();
      return;
    }
    // A key on a button of the page is the button's, except in full screen.
    if (e.target && e.target.tagName === 'BUTTON' && !document.fullscreenElement) return;
    const text = [...e.key].length === 1 ? e.key : '';
    if (typeKey(e.code, text, modifiers(e), e.timeStamp) || e.code === 'Tab' || e.key === 'Backspace' ||
        e.code.startsWith('Arrow') || e.code.startsWith('Page') || e.code === 'Space' || e.code.startsWith('F')) {
      e.preventDefault();
    }
  });
  canvas.addEventListener('pointerdown', () => { wakeAudio(); canvas.focus(); });
  escKey.addEventListener('click', (e) => {
    wakeAudio();
    typeKey('Escape', '', 0, e.timeStamp);
  });

  // ---- Full screen ---------------------------------------------------------
  // In full screen the browser keeps Esc for leaving it; where it lets a
  // page have the key (Keyboard Lock) Esc goes to the program, and
  // elsewhere an Esc button on the screen stands in for it.
  let escLocked = false;
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    if (!stage.requestFullscreen) { say('This browser cannot show the page in full screen.'); return; }
    stage.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) {
        return navigator.keyboard.lock(['Escape']).then(() => { escLocked = true; fullScreenChanged(); },
                                                         () => { escLocked = false; fullScreenChanged(); });
      }
    }, () => say('The browser refused full screen.'));
  }
  function fullScreenChanged() {
    if (!document.fullscreenElement) {
      escLocked = false;
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    }
    escKey.hidden = !(document.fullscreenElement && !escLocked);
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);

  // ---- The user's files ----------------------------------------------------
  // The package's files are in the module's file system from the start.
  // Every file a program makes, changes or removes is written through to
  // IndexedDB when it is closed (or removed), and laid over the package's
  // at the next visit. Without storage the programs go on in memory.
  let db = null;
  let storageTrouble = false;
  function openStore() {
    return new Promise((resolve) => {
      let request;
      try { request = indexedDB.open(DB_NAME, 1); } catch (e) { resolve(null); return; }
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: 'name' });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }
  function transaction(mode, work) {
    return new Promise((resolve, reject) => {
      const t = db.transaction(STORE, mode);
      const result = work(t.objectStore(STORE));
      t.oncomplete = () => resolve(result && result.result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error);
    });
  }
  function storedFiles() {
    if (db === null) return Promise.resolve([]);
    return transaction('readonly', (store) => store.getAll());
  }
  function storageFailed(error, name) {
    if (storageTrouble) return;
    storageTrouble = true;
    const full = error && error.name === 'QuotaExceededError';
    say((full ? "The browser's storage for this page is full" : 'The browser would not keep ' + name) +
        ': the programs go on, but what changed is kept only until you leave the page. ' +
        'Use "Export my files" to keep a copy.');
    status('Files kept in memory only');
  }
  const FS_ = () => Module.qvlFS;
  // The user's files of this visit, kept or not: what "Export my files"
  // takes, also when the browser keeps nothing.
  const usersFiles = new Set();
  function fileChanged(name) {
    const path = WORK_DIR + '/' + name;
    let bytes = null;
    try { bytes = FS_().readFile(path); } catch (e) { bytes = null; }
    if (bytes === null) usersFiles.delete(name); else usersFiles.add(name);
    if (db === null) return;
    const work = bytes === null ? (store) => store.delete(name)
                                : (store) => store.put({ name: name, bytes: bytes, changed: Date.now() });
    transaction('readwrite', work).catch((error) => storageFailed(error, name));
  }
  function layStoredFiles(files) {
    for (const file of files) {
      try {
        FS_().writeFile(WORK_DIR + '/' + file.name, file.bytes);
        usersFiles.add(file.name);
      } catch (e) { /* a name the FS refuses */ }
    }
  }
  async function openStorage() {
    db = await openStore();
    if (db === null) {
      storageTrouble = true;
      say('This browser keeps no files for this page (storage is refused): the programs run, but what you ' +
          'make or change is lost when you leave the page. Use "Export my files" to keep a copy.');
      status('Files kept in memory only');
      return;
    }
    try {
      layStoredFiles(await storedFiles());
    } catch (e) {
      storageFailed(e, 'your files');
      return;
    }
    let lasting = false;
    if (navigator.storage && navigator.storage.persist) {
      try { lasting = await navigator.storage.persist(); } catch (e) { lasting = false; }
    }
    status(lasting ? 'Your files are kept in this browser'
                   : 'Your files are kept in this browser while it has room');
  }

  // ---- Export and import ---------------------------------------------------
  // The user's files as they are now in the page (the stored ones were
  // laid over the package's at the start).
  async function exportZip() {
    const entries = {};
    for (const name of [...usersFiles].sort()) {
      try { entries[name] = FS_().readFile(WORK_DIR + '/' + name); } catch (e) { /* removed meanwhile */ }
    }
    return fflate.zipSync(entries, { level: 6 });
  }
  document.getElementById('export').addEventListener('click', async () => {
    const zip = await exportZip();
    if (zip.length <= 22) { say('There are no files of yours yet: nothing was made or changed.'); return; }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
    link.download = 'quillovant-files.zip';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    canvas.focus();
  });

  // A plain DOS file name: no folder, no drive, eight and three at most.
  function plainName(name) {
    const base = name.replace(/^.*[\\/]/, '');
    return /^[A-Za-z0-9_$~!#%&'(){}^@`-]{1,8}(\.[A-Za-z0-9_$~!#%&'(){}^@`-]{1,3})?$/.test(base) ? base : null;
  }
  function existing(name) {
    const wanted = name.toUpperCase();
    for (const entry of FS_().readdir(WORK_DIR))
      if (entry.toUpperCase() === wanted) return entry;
    return null;
  }
  function same(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  // Adds files {name, bytes}; a file that would replace a different one of
  // the same name is added only when `replace(names)` agrees.
  async function importFiles(files, replace) {
    const added = [], skipped = [], clashes = [];
    for (const file of files) {
      const name = plainName(file.name);
      if (name === null) { skipped.push(file.name); continue; }
      const there = existing(name);
      if (there !== null && same(FS_().readFile(WORK_DIR + '/' + there), file.bytes)) continue;
      (there !== null ? clashes : added).push({ name: there || name.toUpperCase(), bytes: file.bytes });
    }
    const toWrite = added.slice();
    if (clashes.length > 0 && replace(clashes.map((c) => c.name))) toWrite.push(...clashes);
    for (const file of toWrite) {
      FS_().writeFile(WORK_DIR + '/' + file.name, file.bytes);
      fileChanged(file.name);
    }
    return { written: toWrite.map((f) => f.name), skipped: skipped,
             kept: clashes.filter((c) => !toWrite.includes(c)).map((c) => c.name) };
  }
  async function filesOfPicked(list) {
    const files = [];
    for (const picked of list) {
      const bytes = new Uint8Array(await picked.arrayBuffer());
      if (/\.zip$/i.test(picked.name)) {
        let entries;
        try { entries = fflate.unzipSync(bytes); } catch (e) { say(picked.name + ' is no ZIP file that can be read.'); continue; }
        for (const [name, data] of Object.entries(entries)) if (!name.endsWith('/')) files.push({ name: name, bytes: data });
      } else {
        files.push({ name: picked.name, bytes: bytes });
      }
    }
    return files;
  }
  document.getElementById('import').addEventListener('change', async (e) => {
    const input = e.target;
    const files = await filesOfPicked(input.files);
    input.value = '';
    const result = await importFiles(files, (names) =>
      confirm('These files are there already and differ from the ones imported:\n\n' + names.join('\n') +
              '\n\nReplace them?'));
    const parts = [];
    if (result.written.length) parts.push('Added: ' + result.written.join(', ') + '.');
    if (result.kept.length) parts.push('Kept as they were: ' + result.kept.join(', ') + '.');
    if (result.skipped.length) parts.push('Left out (not a plain DOS file name): ' + result.skipped.join(', ') + '.');
    if (parts.length === 0) parts.push('Nothing new: those files are there already.');
    say(parts.join(' ') + (result.written.some((n) => /\.QVL$/i.test(n))
      ? ' Install a slideset with Slide Management on the menu.' : ''));
  });

  // ---- Snaps, for tests ----------------------------------------------------
  const snaps = new Map();
  function snap(name) {
    snaps.set(name, { at: performance.now(), width: canvas.width, height: canvas.height,
                      rgba: context.getImageData(0, 0, canvas.width, canvas.height).data });
  }
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // ---- Start ---------------------------------------------------------------
  let readyResolve;
  const ready = new Promise((resolve) => { readyResolve = resolve; });
  const started = performance.now();

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    qvlPage: { sleep, dropStack, show, changed: askFrame, bell, snap, fileChanged },
    onRuntimeInitialized: async () => {
      FS_().chdir(WORK_DIR);
      await openStorage();
      stackBase = Module.qvlStackBase();
      readyResolve();
      if (params.get('autostart') === '0') return;
      const settings = {};
      if (params.has('speed')) settings.QVL_SPEED = params.get('speed');
      if (params.has('keys')) settings.QVL_KEYS = params.get('keys');
      run('QVLMENU.EXE', '', settings);
      canvas.focus();
    },
  };

  // What tests and the benchmark see of the page.
  window.qvl = {
    ready,
    run,
    started,
    frames,
    latencies,
    snapNames: () => [...snaps.keys()],
    snapTime: (name) => (snaps.has(name) ? snaps.get(name).at : null),
    snap: (name) => {
      const s = snaps.get(name);
      return s ? { at: s.at, width: s.width, height: s.height, rgba: base64(s.rgba) } : null;
    },
    storedFiles: async () => (await storedFiles()).map((f) => ({ name: f.name, bytes: base64(f.bytes) })),
    exportZip: async () => base64(await exportZip()),
    importZip: async (zipBase64) => {
      const bytes = Uint8Array.from(atob(zipBase64), (c) => c.charCodeAt(0));
      const entries = fflate.unzipSync(bytes);
      return importFiles(Object.entries(entries).map(([name, data]) => ({ name: name, bytes: data })), () => false);
    },
    readFile: (name) => base64(FS_().readFile(name.startsWith('/') ? name : WORK_DIR + '/' + name)),
    // The canvas as it shows now, drawn first if the screen changed.
    canvasNow: () => {
      if (running) Module._qvl_canvas_frame();
      return { width: canvas.width, height: canvas.height,
               rgba: base64(context.getImageData(0, 0, canvas.width, canvas.height).data) };
    },
    isRunning: () => running,
    keysSeen: () => keysSeen,
    isWaiting: () => waiting !== null,
  };

  fit();
  const script = document.createElement('script');
  script.src = 'quillovant.js';
  script.onerror = () => say('The programs could not be loaded (quillovant.js).');
  document.body.appendChild(script);
})();
