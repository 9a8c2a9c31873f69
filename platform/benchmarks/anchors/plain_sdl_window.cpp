// The anchor of the window benchmarks: a plain SDL2 window that answers
// every key at once. It draws its first screen as soon as it is shown,
// draws it again when uncovered, waits in SDL_WaitEvent, and on each key
// press fills the window with the next colour and presents it; a close or
// Esc ends it.
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("anchor", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (renderer == nullptr) return 1;
    Uint8 shade = 40;
    auto draw = [&] {
        SDL_SetRenderDrawColor(renderer, shade, 255, 255, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    };
    draw();
    for (SDL_Event event; SDL_WaitEvent(&event) == 1;) {
        if (event.type == SDL_QUIT) break;
        // Shown or uncovered: the same screen again.
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN))
            draw();
        if (event.type != SDL_KEYDOWN) continue;
        if (event.key.keysym.sym == SDLK_ESCAPE) break;
        shade = static_cast<Uint8>(shade + 40);
        draw();
    }
    SDL_Quit();
    return 0;
}
