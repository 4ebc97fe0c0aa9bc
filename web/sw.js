// The service worker: keeps the whole site in a cache of this build's own, so that after one visit
// the page loads and plays without a network. The install writes the build's version (a hash of
// the site's files) and the list of files in; a new build is a new worker with a new cache, which
// takes over once no tab runs the old build (a tab never mixes two builds' files), and the old
// cache is deleted then.
const VERSION = '@SITE_VERSION@';
const FILES = [@SITE_FILES@];
const CACHE = `synthsound-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then(
      // Past the browser's HTTP cache, so that the files are this build's.
      (cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith('synthsound-') && name !== CACHE)
          .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The cached file where there is one; otherwise the network (a file the build did not list).
  event.respondWith(caches.open(CACHE)
      .then((cache) => cache.match(request, {ignoreSearch: true}))
      .then((hit) => hit ?? fetch(request)));
});
