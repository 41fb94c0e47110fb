import { defineConfig } from 'vite';
import { packageMends } from './scripts/package-mends.ts';

export default defineConfig({
  plugins: [packageMends()],
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // The page is served from memory by the shell; no inline assets, no preload helper polyfill.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      output: {
        // Chunks named after the language package they carry, so that a reader of dist/ finds them.
        chunkFileNames: (chunk) => {
          const id = chunk.facadeModuleId ?? '';
          const pkg = /@(?:codemirror|lezer)\/([\w-]+)/.exec(id);
          return `assets/${pkg && chunk.name === 'dist' ? pkg[1] : '[name]'}-[hash].js`;
        },
      },
    },
  },
});
