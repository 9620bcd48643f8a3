// Keeps the page's files so that it opens without a network after the first
// visit. The cache's name is made from the files themselves when the page is
// built, so a new build brings a new worker, which takes the new files and
// drops the old.
'use strict';
const cacheName = 'pelmorin-chart-@PAGE_VERSION@';
const pageFiles = [@PAGE_FILES@];

// What the page has just loaded comes from the browser's HTTP cache, once
// the server has said it is still the same (a 304, no body), so that a first
// visit moves each file once; anything else, or anything changed, from the
// server. Never a kept file unasked: a host that lets files be kept a while
// would otherwise give old ones to the new version.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(pageFiles.map((file) => new Request(file, { cache: 'no-cache' })))));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names
        .filter((name) => name.startsWith('pelmorin-chart-') && name !== cacheName)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The page is the same whatever its query (the chart's options), so a visit
// with any query opens the kept page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const home = new URL(self.registration.scope).pathname;
  const isPage = request.mode === 'navigate' &&
    (url.pathname === home || url.pathname === home + 'index.html');
  const kept = isPage ? caches.match('./index.html', { cacheName })
    : caches.match(request, { cacheName, ignoreSearch: true });
  event.respondWith(kept.then((response) => response || fetch(request)));
});
